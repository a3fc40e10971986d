#pragma once
// The chip's trace for script engineers (ZINTU_TRACE): one line per instruction, in
// the script language's words, and indented lines for what happened on the bus.
//
//   00020028  0e000001 00020400  MOVE 1 WHEN MSG_OUT from 0x00020400
//             sent 1 byte: 80
//             bus: CMD
//
// Each line is one write to a file opened for appending, so nothing waits in a buffer
// however the program ends.
#include <cstdint>
#include <string>

namespace zintu::sim {

class ScriptTrace {
public:
    static constexpr uint32_t default_bytes_shown = 16;

    // `bytes_shown`: how many bytes of each transfer the trace writes out.
    explicit ScriptTrace(const std::string& path, uint32_t bytes_shown = default_bytes_shown);
    ~ScriptTrace();
    ScriptTrace(const ScriptTrace&) = delete;
    ScriptTrace& operator=(const ScriptTrace&) = delete;

    bool is_open() const { return fd_ >= 0; }
    void line(const std::string& text);  // the newline is added
    uint32_t bytes_shown() const { return bytes_shown_; }

private:
    int fd_ = -1;
    uint32_t bytes_shown_;
};

// "DATA_OUT", "DATA_IN", "CMD", "STATUS", "RES4", "RES5", "MSG_OUT", "MSG_IN".
const char* phase_name(uint8_t phase);
// The register at an offset of the block, a byte of a wide one numbered: "SFBR",
// "SRTCHA2", "DSP3"; "RES35" for a gap.
std::string register_name(uint8_t offset);
// One instruction in the script language's words: "MOVE 1 WHEN MSG_OUT from
// 0x00020400", "JUMP 0x000200c4 IF NOT DATA 0x00", "INT 0x00000001". The third word
// is used by a memory move only.
std::string describe_instruction(uint32_t w1, uint32_t w2, uint32_t w3 = 0);

} // namespace zintu::sim
