#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "platform/bounded_read.h"
#include "platform/console.h"

namespace zintu {

namespace {

bool exists(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
}

mode_t current_umask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The system's words for an error, as the middle of a sentence.
std::string reason(int error) {
    std::string text = std::strerror(error);
    if (!text.empty()) text[0] = char(std::tolower(uint8_t(text[0])));
    return text;
}

// Follows a chain of symbolic links to the name it ends in, which need not exist yet (a
// link to a file still to be made); empty for a chain that loops.
std::string final_link_target(std::string name) {
    constexpr int most_links = 40;  // as the kernel follows them
    for (int hop = 0; hop < most_links; ++hop) {
        struct stat st;
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
        std::string target(size_t(PATH_MAX), '\0');
        ssize_t length = ::readlink(name.c_str(), target.data(), target.size());
        if (length <= 0 || size_t(length) >= target.size()) return name;
        target.resize(size_t(length));
        std::string::size_type slash = name.find_last_of('/');
        if (target[0] != '/' && slash != std::string::npos) target = name.substr(0, slash + 1) + target;
        name = target;
    }
    return {};
}

} // namespace

std::string find_file_name(const std::string& name) {
    if (name.empty() || exists(name)) return name;
    std::string::size_type slash = name.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.empty()) return name;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return name;
    std::string found = name;
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, base.c_str()) == 0) {
            found = (slash == std::string::npos ? std::string() : folder) + entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

FileHandle open_for_reading(const std::string& name) {
    std::string why;
    int fd = open_regular_file(find_file_name(name), why);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) ::close(fd);
    return FileHandle(file);
}

bool read_text_line(char* buffer, int size, std::FILE* file) {
    int length = 0;
    while (length < size - 1) {
        int c = std::getc(file);
        if (c == EOF) break;
        if (c == '\r') {
            int next = std::getc(file);
            if (next == '\n') c = '\n';
            else if (next != EOF) std::ungetc(next, file);
        }
        buffer[length++] = char(c);
        if (c == '\n') break;
    }
    buffer[length] = '\0';
    return length > 0;
}

SafeFileWriter::SafeFileWriter(const std::string& name, NameMatch match) {
    if (name.empty()) {
        failure_ = reason(ENOENT);
        return;
    }
    std::string found = match == NameMatch::exact ? name : find_file_name(name);
    if (names_a_non_regular_file(found)) {  // a folder, a device, a FIFO: never opened
        failure_ = not_regular_text;
        return;
    }
    name_ = final_link_target(found);
    if (name_.empty()) {
        failure_ = reason(ELOOP);
        return;
    }
    if (!open_beside_target()) failure_ = reason(errno);
}

// The new file takes a short name of its own in the target's folder, so that even a
// target whose name is as long as a name can be gets one, and the rename stays inside
// one file system.
bool SafeFileWriter::open_beside_target() {
    struct stat old;
    bool replacing = ::lstat(name_.c_str(), &old) == 0;
    if (replacing && ::faccessat(AT_FDCWD, name_.c_str(), W_OK, AT_EACCESS) != 0) return false;
    std::string::size_type slash = name_.find_last_of('/');
    temp_name_ = (slash == std::string::npos ? std::string() : name_.substr(0, slash + 1)) + ".zintu-XXXXXX";
    int fd = ::mkostemp(temp_name_.data(), O_CLOEXEC);
    if (fd < 0) return false;
    if (replacing) {
        // The owner first, as a change of owner clears the set-id bits the mode puts back.
        // Root gives the file its owner; anyone else at least its group, where a member.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
            // the new file stays the user's own
        }
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        ::fchmod(fd, 0666 & ~current_umask());  // as a plain fopen would have made it
    }
    file_ = ::fdopen(fd, "w");
    if (file_ != nullptr) return true;
    int saved = errno;
    ::close(fd);
    ::unlink(temp_name_.c_str());
    errno = saved;
    return false;
}

SafeFileWriter::~SafeFileWriter() {
    if (file_ != nullptr) {
        std::fclose(file_);
        ::unlink(temp_name_.c_str());
    }
}

bool SafeFileWriter::commit() {
    if (file_ == nullptr) return false;
    errno = 0;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_) && ::fsync(::fileno(file_)) == 0;
    int error = errno;
    if (std::fclose(file_) != 0 && ok) {
        ok = false;
        error = errno;
    }
    file_ = nullptr;
    if (ok && ::rename(temp_name_.c_str(), name_.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        failure_ = reason(error != 0 ? error : EIO);
        ::unlink(temp_name_.c_str());
    }
    return ok;
}

int dos_system(const char* command) { return console().run_shell(command); }

std::string ctime_text() {
    std::time_t now = std::time(nullptr);
    char buffer[64];
    if (::ctime_r(&now, buffer) == nullptr) return "\n";
    return buffer;
}

} // namespace zintu
