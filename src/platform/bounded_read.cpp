/*
 * Opens files through a single check on the open descriptor and reads them up to a limit. Problems
 * come back as lower-case text that fits into a longer message, with an empty string meaning
 * success.
 */
#include "platform/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/dos.h"

namespace zintu {

namespace {

std::string reason(int error) {
    std::string text = std::strerror(error);
    if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string size_text(size_t limit) {
    // Only whole multiples are shortened: 16777216 becomes "16 MiB", 1500000 stays "1500000
    // bytes".
    if (limit >= (size_t(1) << 20) && limit % (size_t(1) << 20) == 0) return std::to_string(limit >> 20) + " MiB";
    return std::to_string(limit) + " bytes";
}

} // namespace

int open_regular_file(const std::string& name, std::string& why) {
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = reason(errno);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = SafeFileWriter::not_regular_text;
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);  // reads of a regular file never wait; the flag goes all the same
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::string regular_file_problem(const std::string& name) {
    std::string why;
    int fd = open_regular_file(name, why);
    if (fd >= 0) ::close(fd);
    return why;
}

bool names_a_non_regular_file(const std::string& name) {
    struct stat st;
    // A name that cannot be examined, a missing one included, gives false; a symbolic link is
    // judged by what it leads to.
    return ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string read_bounded_file(const std::string& name, size_t limit, std::string& text) {
    std::string why;
    int fd = open_regular_file(name, why);
    if (fd < 0) return why;
    text.clear();
    char block[1 << 16];
    ssize_t got = 0;
    // Reading goes on at exactly the limit, since only one more read tells the end from further
    // data. With a limit of 100, a 100-byte file ends on a read of 0 and is accepted; 101 bytes
    // stop the loop and are refused.
    while (text.size() <= limit && (got = ::read(fd, block, sizeof block)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(block, size_t(got));
    }
    // Saved first because close may overwrite errno.
    int error = errno;
    ::close(fd);
    if (got < 0) return reason(error);
    if (text.size() > limit) {
        text.clear();
        return "larger than " + size_text(limit);
    }
    return {};
}

} // namespace zintu
