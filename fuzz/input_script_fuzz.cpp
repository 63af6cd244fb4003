// The scripted-input reader on any file: it either accepts the file or
// fails with status -1, and the merge then ORs only what the names can
// press (select2 never). Each input starts from an empty span list, so that
// a finding does not depend on the inputs before it.
#include "fuzz/fuzz_data.h"
#include "main/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string path = fuzz_scratch_dir() + "/script.txt";
    fuzz_write_file(path, std::string(reinterpret_cast<const char *>(data), size));
    input_script_reset();  // the storage is kept, so memory stays bounded
    const int result = input_script_load(path.c_str());
    FUZZ_CHECK(result == 0 || result == -1);
    for (int64_t frame : {INT64_MIN, int64_t(-1), int64_t(0), int64_t(5), int64_t(100), INT64_MAX}) {
        input_state state{};
        input_script_merge(frame, &state);
        FUZZ_CHECK(state.bytes[INPUT_SELECT2] == 0);
        for (int i = INPUT_START; i < INPUT_BYTES; i++) FUZZ_CHECK(state.bytes[i] <= 1);
    }
    return 0;
}
