#include "sim/watch/script_trace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zintu::sim {

namespace {

std::string system_reason(int error) { return std::string("(") + std::strerror(error) + ")"; }

// For appending, without waiting for a pipe's reader; the file then blocks like any
// other, so a slow reader slows the chip rather than losing lines.
int open_for_appending(const std::string& path, std::string& why) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        why = errno == ENXIO ? "is a pipe nobody reads (start its reader first)"
                             : "cannot be opened for appending " + system_reason(errno);
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// The settings check's opening, until the machine's trace takes it.
struct KeptOpening {
    std::string path;
    int fd = -1;
};

KeptOpening& kept_opening() {
    static KeptOpening kept;
    return kept;
}

int take_kept_opening(const std::string& path) {
    KeptOpening& kept = kept_opening();
    if (kept.fd < 0 || kept.path != path) return -1;
    int fd = kept.fd;
    kept.fd = -1;
    return fd;
}

bool is_pipe(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// One write to a pipe with SIGPIPE held back, so that a reader that went away is an
// error (EPIPE) and not the end of the program.
ssize_t write_to_pipe(int fd, const char* p, size_t size) {
    sigset_t pipe_signal, before;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    ssize_t n = ::write(fd, p, size);
    int error = errno;
    if (n < 0 && error == EPIPE && !was_pending) {
        struct timespec none {};
        sigtimedwait(&pipe_signal, nullptr, &none);  // the signal this write raised
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return n;
}

} // namespace

bool open_trace_file_ahead(const std::string& path, std::string& why) {
    KeptOpening& kept = kept_opening();
    if (kept.fd >= 0) ::close(kept.fd);
    kept.path = path;
    kept.fd = open_for_appending(path, why);
    return kept.fd >= 0;
}

ScriptTrace::ScriptTrace(const std::string& path, uint32_t bytes_shown) : path_(path), bytes_shown_(bytes_shown) {
    fd_ = take_kept_opening(path);
    std::string why;
    if (fd_ < 0) fd_ = open_for_appending(path, why);
    if (fd_ < 0) fail("could not be opened: it " + why);
    else pipe_ = is_pipe(fd_);
}

ScriptTrace::~ScriptTrace() {
    if (fd_ >= 0) ::close(fd_);
}

void ScriptTrace::fail(const std::string& why) {
    if (failure_.empty()) failure_ = why;
}

// A line that cannot be written is lost, never the program: the loss is noted once.
void ScriptTrace::line(const std::string& text) {
    if (fd_ < 0) return;
    std::string out = text + "\n";
    const char* p = out.data();
    size_t left = out.size();
    while (left > 0) {
        ssize_t n = pipe_ ? write_to_pipe(fd_, p, left) : ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int error = n < 0 ? errno : ENOSPC;
            fail("lost lines " + system_reason(error));
            if (error == EPIPE) {  // the reader went away: nothing more can reach it
                ::close(fd_);
                fd_ = -1;
            }
            return;
        }
        p += n;
        left -= size_t(n);
    }
}

} // namespace zintu::sim
