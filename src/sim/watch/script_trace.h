#pragma once
// The chip's trace for script engineers (ZINTU_TRACE): one line per instruction, in
// the script language's words, and indented lines for what happened on the bus.
//
//   00020028  0e000001 00020400  MOVE 1 WHEN MSG_OUT from 0x00020400
//             sent 1 byte: 80
//             bus: CMD
//
// Each line is one write to a file opened for appending, so nothing waits in a buffer
// however the program ends. The file may be a pipe (a FIFO read by `tail -f` or
// `grep`): it is opened without waiting, so its reader must be there first, and it is
// opened once (see open_trace_file_ahead), so the reader never sees the trace end
// before it began.
#include <cstdint>
#include <string>

#include "sim/engine/trace_sink.h"

namespace zintu::sim {

class ScriptTrace final : public TraceSink {
public:
    static constexpr uint32_t default_bytes_shown = 64;
    static constexpr uint32_t max_bytes_shown = 0xFFFFFF;  // a block move's largest count

    // `bytes_shown`: how many bytes of each transfer the trace writes out. An opening
    // the settings check kept for this path is taken over.
    explicit ScriptTrace(const std::string& path, uint32_t bytes_shown = default_bytes_shown);
    ~ScriptTrace() override;
    ScriptTrace(const ScriptTrace&) = delete;
    ScriptTrace& operator=(const ScriptTrace&) = delete;

    bool is_open() const { return fd_ >= 0; }
    void line(const std::string& text) override;  // the newline is added
    uint32_t bytes_shown() const override { return bytes_shown_; }
    const std::string& path() const { return path_; }
    // Why lines were lost (a full disk, a pipe whose reader went away, a file that
    // would not open), as first met; empty while the trace is whole.
    const std::string& incomplete() const { return failure_; }

private:
    void fail(const std::string& why);

    std::string path_;
    int fd_ = -1;
    bool pipe_ = false;  // a FIFO or socket: a write to it must not raise SIGPIPE
    uint32_t bytes_shown_;
    std::string failure_;
};

// The settings check's opening of a trace file: true when the file can be appended to;
// the opening is then kept for the ScriptTrace of the same path. Otherwise `why` says
// what is wrong ("is a pipe nobody reads ...", "cannot be opened for appending (...)").
bool open_trace_file_ahead(const std::string& path, std::string& why);

} // namespace zintu::sim
