// zintu-help-index HELP_TEXT INDEX: writes the topic index of a help text, and leaves
// an index that is already right untouched. Fails, writing nothing, when the help text
// has faults or cannot be read as a regular file of a sensible size.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "build_info.h"
#include "help/help_index_builder.h"
#include "platform/dos.h"

namespace {

// Far more than any help text the viewer pages through; what is longer is no help text.
constexpr size_t largest_help_text = size_t(4) << 20;

std::string lower_first(std::string text) {
    if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// Reads a regular file of at most `limit` bytes. Anything else (a folder, a device that
// never ends, a FIFO nobody writes) is refused without a read; the result says why.
std::string read_bounded(const char* name, size_t limit, std::string& text) {
    int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // a FIFO's open must not wait
    if (fd < 0) return lower_first(std::strerror(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return zintu::SafeFileWriter::not_regular_text;
    }
    text.clear();
    char block[1 << 16];
    ssize_t got = 0;
    while (text.size() <= limit && (got = ::read(fd, block, sizeof block)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(block, size_t(got));
    }
    int error = errno;
    ::close(fd);
    if (got < 0) return lower_first(std::strerror(error));
    if (text.size() > limit) return "larger than " + std::to_string(limit >> 20) + " MiB";
    return {};
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("zintu-help-index %s\n", ZINTU_VERSION);
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::printf("usage: zintu-help-index HELP_TEXT INDEX\n");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: zintu-help-index HELP_TEXT INDEX\n");
        return 2;
    }
    std::string text;
    if (std::string why = read_bounded(argv[1], largest_help_text, text); !why.empty()) {
        std::fprintf(stderr, "zintu-help-index: cannot read %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    zintu::HelpIndexBuild built = zintu::build_help_index(text);
    for (const std::string& e : built.errors) std::fprintf(stderr, "%s: %s\n", argv[1], e.c_str());
    if (!built.errors.empty()) return 1;
    // The old index is read only as far as the new one could match it.
    std::string old;
    if (read_bounded(argv[2], built.index.size(), old).empty() && old == built.index) return 0;
    zintu::SafeFileWriter out(argv[2]);
    if (!out.is_open() || std::fputs(built.index.c_str(), out.file()) < 0 || !out.commit()) {
        std::fprintf(stderr, "zintu-help-index: cannot write %s: %s\n", argv[2], out.failure().c_str());
        return 1;
    }
    return 0;
}
