// Files and folders of the test's own.
#include "support.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

// Reads whole files, makes scratch folders and builds exact-length paths and device nodes. An
// unreadable file reads as an empty string and a failed path or node comes back empty, while the
// std::filesystem calls throw.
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
    // The pid in the name may have belonged to an earlier process, so its leftovers are cleared
    // first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::set<std::string> files_in(const std::string &dir) {
    std::set<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

ino_t inode_of(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string path_of_length(const std::string &base, size_t length, size_t name_length) {
    std::string folder = base;
    for (size_t room; (room = length - name_length - 1 - folder.size()) > 0;) {
        // With a base of 10 bytes, length 300 and name_length 20, room is 269, then 168, then 0:
        // folders of 100 and 167 letters. Splitting only above 201 leaves at least 101 bytes for
        // the next folder and keeps names within 200.
        folder += "/" + std::string(room > 201 ? 100 : room - 1, 'd');
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "";
    }
    return folder + "/" + std::string(name_length, 'f');
}

namespace {

std::string make_device(const std::string &dir, const std::string &name, unsigned minor) {
    const std::string path = dir + "/" + name;
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return "";
    // On a nodev mount mknod can succeed while open fails, so the node is tried once and removed
    // if unusable.
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) {
        unlink(path.c_str());
        return "";
    }
    close(fd);
    return path;
}

}  // namespace

std::string make_null_device(const std::string &dir, const std::string &name) { return make_device(dir, name, 3); }
std::string make_full_device(const std::string &dir, const std::string &name) { return make_device(dir, name, 7); }
