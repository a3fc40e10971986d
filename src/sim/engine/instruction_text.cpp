/*
 * Turns the raw 32-bit words of a script instruction into one line of text in the script language.
 * The top two bits of the first word choose the instruction class, and a helper for that class
 * builds its line from the remaining fields. The helpers share the number, phase and register
 * naming functions, two of which are also open to callers. Nothing is kept between calls and no
 * chip state is read, so the text depends on the words alone.
 */
#include "sim/engine/instruction_text.h"

#include <cstdio>

namespace zintu::sim {

namespace {

constexpr uint32_t bit(int n) { return uint32_t(1) << n; }
// Moves bit 23 into the sign position and back, so 0xFFFFF8 gives -8. The top byte falls out,
// which lets io_text pass a whole instruction word.
constexpr int32_t signed24(uint32_t v) { return int32_t(v << 8) >> 8; }

std::string hex(uint32_t v, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%0*x", digits, v);
    return b;
}

// A 24-bit offset as written relative to something: "+0x10", "-0x08".
std::string signed_offset(uint32_t field) {
    int32_t v = signed24(field);
    char b[16];
    std::snprintf(b, sizeof b, "%c0x%x", v < 0 ? '-' : '+', unsigned(v < 0 ? -v : v));
    return b;
}

struct WideRegister {
    uint8_t offset;
    uint8_t bytes;
    const char* name;
};
// These offsets are null in byte_registers, and register_name searches here only after finding
// null there. SRTCHB's four are null because that table's initializer stops at DCNTL, 0x3B.
constexpr WideRegister wide_registers[] = {{0x10, 4, "SRTCHA"}, {0x1C, 4, "TEMP"}, {0x24, 3, "DBC"}, {0x28, 4, "DNAD"},
                                           {0x2C, 4, "DSP"},    {0x30, 4, "DSPS"}, {0x3C, 4, "SRTCHB"}};
constexpr const char* byte_registers[64] = {
    "SCNTL0", "SCNTL1", "SDID", "SIEN", "SCID", "SXFER", "SODL", "SOCL", "SFBR", "SIDL", "SBDL", "SBCL", "DSTAT",
    "SSTAT0", "SSTAT1", "SSTAT2", nullptr, nullptr, nullptr, nullptr, "CTEST0", "CTEST1", "CTEST2", "CTEST3",
    "CTEST4", "CTEST5", "CTEST6", "CTEST7", nullptr, nullptr, nullptr, nullptr, "DFIFO", "ISTAT", "CTEST8", "CTEST9",
    nullptr, nullptr, nullptr, "DCMD", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, "DMODE", nullptr, nullptr, nullptr, nullptr, "DIEN", "DWT", "DCNTL"};

// The condition of a transfer-control instruction: "", " IF MSG_IN", " IF NOT DATA
// 0x00", " WHEN STATUS AND DATA 0x01 MASK 0xfe".
std::string condition_text(uint32_t w1) {
    bool wait = w1 & bit(16), phase = w1 & bit(17), data = w1 & bit(18), if_true = w1 & bit(19);
    // With nothing to compare, bit 19 alone decides: set, the transfer is unconditional and gets
    // no text; clear, it can't happen.
    if (!phase && !data) return if_true ? "" : " NEVER";
    std::string s = wait ? " WHEN" : " IF";
    if (!if_true) s += " NOT";
    if (phase) s += std::string(" ") + phase_name(uint8_t(w1 >> 24 & 7));
    if (phase && data) s += " AND";
    if (data) {
        s += " DATA " + hex(w1 & 0xFF, 2);
        // A zero mask is left out: low bits 0xfe01 give " DATA 0x01 MASK 0xfe", while 0x0001 gives
        // just " DATA 0x01".
        if (w1 >> 8 & 0xFF) s += " MASK " + hex(w1 >> 8 & 0xFF, 2);
    }
    return s;
}

std::string block_move_text(uint32_t w1, uint32_t w2) {
    std::string s = "MOVE ";
    if (w1 & bit(28)) s += "FROM SRTCHA" + signed_offset(w2);
    else s += std::to_string(w1 & 0xFFFFFF);
    s += w1 & bit(27) ? " WHEN " : " WITH ";
    s += phase_name(uint8_t(w1 >> 24 & 7));
    // The phase's low bit gives the direction: odd phases such as DATA_IN store "to" memory, even
    // ones read "from" it. So 0x0E000001 with 0x00020400 reads "MOVE 1 WHEN MSG_OUT from
    // 0x00020400".
    if (w1 & bit(29)) s += std::string(w1 & bit(28) ? " and" : "") + " through " + hex(w2, 8);
    else if (!(w1 & bit(28))) s += std::string(w1 >> 24 & 1 ? " to " : " from ") + hex(w2, 8);
    return s;
}

std::string io_text(uint32_t w1, uint32_t w2) {
    std::string alternative = w1 & bit(26) ? "REL(" + signed_offset(w2) + ")" : hex(w2, 8);
    switch (w1 >> 27 & 7) {
    case 0: {
        std::string s = w1 & bit(24) ? "SELECT ATN " : "SELECT ";
        // The table offset sits in the first word, because the second already holds the
        // alternative address.
        if (w1 & bit(25)) s += "FROM SRTCHA" + signed_offset(w1);
        else s += "ID mask " + hex(w1 >> 16 & 0xFF, 2);
        return s + ", " + alternative;
    }
    case 1: return "WAIT DISCONNECT";
    case 2: return "WAIT RESELECT " + alternative;
    // describe_instruction sends opcodes 5 to 7 elsewhere, so only 3 and 4 arrive here. 0x58000048
    // has bits 3 and 6 set and gives "SET ATN AND ACK".
    default: {
        std::string s = (w1 >> 27 & 7) == 3 ? "SET" : "CLEAR";
        const char* sep = " ";
        if (w1 & bit(3)) { s += sep; s += "ATN"; sep = " AND "; }
        if (w1 & bit(6)) { s += sep; s += "ACK"; sep = " AND "; }
        if (w1 & bit(9)) { s += sep; s += "TARGET"; }
        return s;
    }
    }
}

std::string register_move_text(uint32_t w1) {
    static const char* const operators[8] = {"", " SHL", " |", " XOR", " &", " SHR", " +", " + carry +"};
    unsigned form = w1 >> 27 & 7, op = w1 >> 24 & 7;
    std::string reg = register_name(uint8_t(w1 >> 16 & 0x3F));
    std::string data = hex(w1 >> 8 & 0xFF, 2);
    // Form 5 reads SFBR, form 6 writes it, and form 7 uses the named register for both: 0x7C340F00
    // gives "MOVE DMODE & 0x0f TO DMODE".
    std::string source = form == 5 ? "SFBR" : reg;
    std::string destination = form == 6 ? "SFBR" : reg;
    std::string value;
    if (op == 0) value = data;
    else if (op == 1 || op == 5) value = source + operators[op];
    else value = source + operators[op] + " " + data;
    return "MOVE " + value + " TO " + destination;
}

std::string transfer_text(uint32_t w1, uint32_t w2) {
    static const char* const names[4] = {"JUMP", "CALL", "RETURN", "INT"};
    unsigned opcode = w1 >> 27 & 7;
    if (opcode > 3) return "illegal transfer-control opcode";
    std::string s = names[opcode];
    if (opcode != 2) {
        s += ' ';
        // INT shows its second word plainly even with bit 23 set. For a jump, 0x80880000 with
        // 0x00FFFFF8 gives "JUMP REL(-0x8)".
        s += opcode != 3 && (w1 & bit(23)) ? "REL(" + signed_offset(w2) + ")" : hex(w2, 8);
    }
    s += condition_text(w1);
    return s;
}

} // namespace

const char* phase_name(uint8_t phase) {
    static const char* const names[8] = {"DATA_OUT", "DATA_IN", "CMD", "STATUS", "RES4", "RES5", "MSG_OUT", "MSG_IN"};
    return names[phase & 7];
}

std::string register_name(uint8_t offset) {
    offset &= 0x3F;
    if (byte_registers[offset] != nullptr) return byte_registers[offset];
    // Offset 0x2F lies 3 bytes into DSP and becomes "DSP3".
    for (const WideRegister& r : wide_registers)
        if (offset >= r.offset && offset < r.offset + r.bytes) return r.name + std::to_string(offset - r.offset);
    char b[8];
    std::snprintf(b, sizeof b, "RES%02X", offset);
    return b;
}

std::string describe_instruction(uint32_t w1, uint32_t w2, uint32_t w3) {
    switch (w1 >> 30) {
    case 0:
        // Only the direct form carries its count in these bits, so a table-indirect move is not
        // tested for zero.
        if ((w1 & 0xFFFFFF) == 0 && !(w1 & bit(28))) return "MOVE 0: illegal";
        return block_move_text(w1, w2);
    case 1: return (w1 >> 27 & 7) >= 5 ? register_move_text(w1) : io_text(w1, w2);
    case 2: return transfer_text(w1, w2);
    default:
        if ((w1 >> 24) != 0xC0) return "illegal instruction";
        return "MOVE MEMORY " + std::to_string(w1 & 0xFFFFFF) + " from " + hex(w2, 8) + " to " + hex(w3, 8);
    }
}

} // namespace zintu::sim
