#include "platform/dos.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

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

bool is_regular_file(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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
    std::string actual = find_file_name(name);
    if (!is_regular_file(actual)) return nullptr;
    return FileHandle(std::fopen(actual.c_str(), "rb"));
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

SafeFileWriter::SafeFileWriter(const std::string& name) : name_(find_file_name(name)) {
    if (name.empty()) return;
    struct stat st;
    if (::stat(name_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return;  // a folder, a device
    temp_name_ = name_ + ".zintu-XXXXXX";
    int fd = ::mkstemp(temp_name_.data());
    if (fd < 0) return;
    ::fchmod(fd, 0666 & ~current_umask());  // as a plain fopen would have made it
    file_ = ::fdopen(fd, "w");
    if (file_ == nullptr) {
        ::close(fd);
        ::unlink(temp_name_.c_str());
    }
}

SafeFileWriter::~SafeFileWriter() {
    if (file_ != nullptr) {
        std::fclose(file_);
        ::unlink(temp_name_.c_str());
    }
}

bool SafeFileWriter::commit() {
    if (file_ == nullptr) return false;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_) && ::fsync(::fileno(file_)) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok) ok = ::rename(temp_name_.c_str(), name_.c_str()) == 0;
    if (!ok) ::unlink(temp_name_.c_str());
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
