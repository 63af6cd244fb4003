// Files and folders of the test's own.
#include "support.h"
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string temp_dir(const std::string &tag) {
    static int counter;
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("tavrinox-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}
