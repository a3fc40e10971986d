/*
 * Looks for a file under the name given, then in the installed folder, which is worked out from
 * the path of the running program as Linux's /proc reports it.
 */
#include "platform/program_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "build_info.h"
#include "platform/dos.h"

namespace zintu {

namespace {

bool exists(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
}

bool is_folder(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string running_program_folder() {
    char path[PATH_MAX];
    // readlink adds no closing null, so the string is built from the length it returns; -1 means
    // failure.
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    std::string program(path, size_t(length));
    std::string::size_type slash = program.find_last_of('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

} // namespace

std::string installed_files_folder() {
    std::string bin = running_program_folder();
    if (bin.empty()) return {};
    std::string folder = bin + "/" + ZINTU_SHARE_FROM_BIN;
    return is_folder(folder) ? folder : std::string();
}

std::string find_program_file(const std::string& name) {
    std::string here = find_file_name(name);
    // A name with a slash ends the search here even when no such file exists, so a path is not
    // tried again under the installed folder.
    if (exists(here) || name.find('/') != std::string::npos) return here;
    std::string folder = installed_files_folder();
    if (folder.empty()) return name;
    std::string there = find_file_name(folder + "/" + name);
    return exists(there) ? there : name;
}

} // namespace zintu
