// The vertical-shrink table our ROM set tool generates: checked for what the
// line renderer needs of it, so that shrunk sprites of the test sets draw
// their lines in order.
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(ZoomRom, GeneratedTableSuitsTheRenderer) {
    std::ifstream f(DEMO_ZOOM_ROM, std::ios::binary);
    if (!f) GTEST_SKIP() << "no generated zoom ROM at " << DEMO_ZOOM_ROM;
    std::vector<uint8_t> t((std::istreambuf_iterator<char>(f)), {});
    ASSERT_EQ(t.size(), 65536u);
    for (int n = 0; n < 256; n++) ASSERT_EQ(t[0xFF00 + n], n) << "full size is the identity";
    for (int v = 0; v < 256; v++) {
        EXPECT_EQ(t[v * 256], 0) << "row " << v << " starts at the top line";
        // The v + 1 lines of a shrunk half take distinct source lines,
        // top to bottom; past them the half's final line repeats.
        for (int n = 1; n <= v; n++) ASSERT_GT(t[v * 256 + n], t[v * 256 + n - 1]) << v << " " << n;
        for (int n = v + 1; n < 256; n++) ASSERT_EQ(t[v * 256 + n], 255) << v << " " << n;
    }
}

}  // namespace
