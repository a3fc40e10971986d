#pragma once
// One source line as the parser understands it, before names are resolved.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zintu::assembler {

// A name plus or minus numbers, or numbers alone.
struct Expr {
    const char* name_at = nullptr;  // null: a plain number
    uint32_t name_length = 0;
    int32_t column = 0;             // where it begins, from 0
    int64_t offset = 0;             // the number, or what is added to the name

    std::string_view name() const { return name_at ? std::string_view(name_at, name_length) : std::string_view(); }
    void set_name(std::string_view n) {
        name_at = n.data();
        name_length = uint32_t(n.size());
    }
};

enum class Form : uint8_t {
    block_move,     // MOVE count, [PTR] address, WHEN phase
    table_move,     // MOVE FROM entry, WHEN phase
    memory_move,    // MOVE MEMORY count, source, destination
    register_move,  // MOVE ... TO register
    select,         // SELECT [ATN] id, alternative; the target's RESELECT id, alternative
    select_table,   // SELECT [ATN] FROM entry, alternative
    wait_disconnect,  // also the target's DISCONNECT: the same words
    wait_reselect,  // WAIT RESELECT alternative
    nop,
    set_clear,
    jump_call,      // JUMP / CALL target [, condition]
    return_,        // RETURN [, condition]
    interrupt,      // INT vector [, condition]
};

struct Instruction {
    Form form = Form::block_move;
    uint32_t word1 = 0;  // the bits the syntax alone fixes
    Expr count;
    // The address of a block move, the source of a memory move, the TABLE entry of a
    // table-indirect form, the SCSI ID of SELECT, the vector of INT.
    Expr operand;
    Expr destination;  // of a memory move
    Expr target;       // of JUMP and CALL, the alternative address of SELECT and WAIT RESELECT
    Expr data, mask;   // a register move's data, a condition's data compare
    int count_column = 0;         // where a block move's count would stand
    bool relative = false;        // the target or alternative is written REL(...)
    bool compares_data = false;   // a condition with a data compare
    bool has_data = false;        // a register move that takes data
    bool has_mask = false;        // a data compare with MASK
    int column = 0;
    std::string_view mnemonic;

    uint32_t size() const { return form == Form::memory_move ? 12 : 8; }
};

enum class StatementKind : uint8_t {
    empty,         // blank or comment
    absolute,      // ABSOLUTE name = value
    definition,    // [EXTERN] name = bytes, or name = ID{...} in a TABLE
    continuation,  // more bytes of a brace list opened above
    table,         // TABLE name
    label,         // name: (possibly followed by an instruction)
    instruction,
    external,      // EXTERN name: a value the host supplies
    entry,         // ENTRY label: exported to the driver header
    arch,          // ARCH n
    proc,          // PROC name: names the header's array, and is a label
};

struct Statement {
    StatementKind kind = StatementKind::empty;
    std::string_view name;
    int name_column = 0;
    Expr value;                    // ABSOLUTE
    bool is_extern = false;
    bool is_id = false;
    uint32_t id_word = 0;
    std::vector<uint8_t> bytes;    // listed on this line
    uint32_t repeat = 0;           // N{value}: the value N times
    bool list_goes_on = false;     // the brace list stays open after this line
    bool continues_table = false;  // ends with ", \"
    int continue_column = 0;
    std::optional<Instruction> instruction;
    uint32_t arch = 0;
    bool unknown = false;          // an unknown instruction or directive
    bool proc_has_colon = false;

    uint32_t data_size() const { return repeat != 0 ? repeat : uint32_t(bytes.size()); }
};

struct LineError {
    int column = 0;
    std::string message;
    // A word found where only a word of the language may stand (a phase after WHEN, a
    // register after TO): when it names something, the message says so.
    std::string_view word;
    const char* needed = nullptr;  // "a phase", "a register"
};

} // namespace zintu::assembler
