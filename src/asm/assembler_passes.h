#pragma once
// The assembler's two passes over one source, shared by the files that hold them:
// assembler_place.cpp parses every line and places labels, data and TABLE entries;
// assembler_encode.cpp resolves names and builds the words; assembler.cpp runs both and
// writes the listing and the words a driver's build takes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "asm/assembler.h"
#include "asm/script_words.h"
#include "asm/statement.h"

namespace zintu::assembler::pass {

// What the listing's loader can take.
constexpr int max_source_lines = 1998;    // the loader stops at its 1999th line
constexpr uint32_t max_table_entries = 128;
constexpr uint32_t image_room = 0xFFFE;   // code area and text pool together
constexpr uint32_t end_of_scripts_room = 9 + 15;
constexpr uint32_t max_count = 0xFFFFFF;
constexpr uint32_t table_entry_size = 8;
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

enum class SymbolKind : uint8_t { label, data, id_entry, absolute, table, external };

struct Symbol {
    SymbolKind kind;
    int64_t value;  // code or data address, entry offset (ID), or the ABSOLUTE value
    int line;
    std::optional<uint32_t> entry;  // a data definition's TABLE entry offset
    uint32_t size = 0;              // a data definition's bytes
    bool after_code = false;        // declared after the first label or instruction
    bool text_after_name = false;   // an EXTERN line that goes on after its name
    bool proc = false;              // a label a PROC line placed
};

// What the name is, in a message: "a label", "an ABSOLUTE value".
const char* kind_text(const Symbol& s);

// Where a name is used, and so what it may be.
enum class Use : uint8_t { address, value, target, data_entry, id_entry, scsi_id };

struct UseRule {
    const char* needs;  // the message when the name is something else
    bool label, data, id_entry, absolute, external;
};
constexpr UseRule rule_of(Use use) {
    switch (use) {
    case Use::address: return {"an address is data, a label, an ABSOLUTE value, an EXTERN symbol or a number", true, true, false, true, true};
    case Use::value: return {"a value is a number, an ABSOLUTE value or an EXTERN symbol", false, false, false, true, true};
    case Use::target: return {"a target is a label, an ABSOLUTE value, an EXTERN symbol or a number", true, false, false, true, true};
    case Use::data_entry: return {"MOVE FROM takes a TABLE entry with a count and an address, an ABSOLUTE offset or a number", false, true, false, true, true};
    case Use::id_entry: return {"SELECT FROM takes an ID{...} entry of a TABLE, an ABSOLUTE offset or a number", false, false, true, true, true};
    case Use::scsi_id: return {"a SCSI ID is a number 0 to 7, an ABSOLUTE value or an EXTERN symbol", false, false, false, true, true};
    }
    return {"", false, false, false, false, false};
}

struct LineResult {
    std::optional<uint32_t> address;
    uint32_t words[3] = {};
    int word_count = 0;
};

// A resolved name or number: its value, and the symbol when a name was given.
struct Resolved {
    int64_t value = 0;
    const Symbol* symbol = nullptr;
    std::string_view name;
};

// Word indexes by symbol, each list in the order of the symbols' first use.
struct PatchLists {
    std::vector<ScriptWords::Patches> lists;
    std::unordered_map<std::string_view, size_t> index;

    void add(const Symbol& s, std::string_view name, uint32_t word);
};

class Assembler {
public:
    explicit Assembler(std::string_view source) : source_size_(source.size()) {
        if (source.substr(0, byte_order_mark.size()) == byte_order_mark) source.remove_prefix(byte_order_mark.size());
        source_ = source;
        split_lines(source);
    }
    Assembly run(bool with_script_words);

private:
    void split_lines(std::string_view source);
    void error(int line, int column, std::string message);
    void warning(int line, int column, std::string message);

    // first pass: parse and place
    void place_all();
    bool line_fits(int n, std::string_view line, const Statement& st);
    void place_line(int n);
    bool loader_reads_as_written(int n, std::string_view line, const Statement& st);
    std::string why_no_name(const LineError& e) const;
    void recover(int n, std::string_view line, Statement& st);
    bool before_code(int n, const Statement& st);
    void define(int n, const Statement& st, Symbol symbol);
    void place_absolute(int n, const Statement& st);
    void place_external(int n, std::string_view line, const Statement& st);
    void place_arch(int n, const Statement& st);
    void place_proc(int n, const Statement& st);
    void emit_definition(uint32_t bytes);
    void place_definition(int n, Statement& st);
    void place_continuation(const Statement& st);
    void place_table(int n, const Statement& st);
    void place_code(int n, const Statement& st);

    // names
    std::optional<Resolved> resolve(int n, const Expr& e, Use use, WordKind slip = WordKind::mnemonic);
    std::optional<Resolved> ranged(int n, const Expr& e, Use use, int64_t lo, int64_t hi, std::string_view what,
                                   WordKind slip = WordKind::mnemonic);

    // what the host patches and relocates
    void patch(const Resolved& r, uint32_t word);
    void note_use(const Resolved& r, uint32_t word);

    // fields
    uint32_t address_word(int n, const Expr& e, uint32_t word, std::optional<uint32_t> moved);
    void check_loader_resolves(int n, const Expr& e, const Symbol& s);
    void check_within_definition(int n, const Expr& e, const Symbol& s, std::optional<uint32_t> moved);
    std::optional<uint32_t> count_bits(int n, const Instruction& in, uint32_t word);
    uint32_t entry_bits(int n, const Expr& e, Use use, uint32_t word);
    uint32_t value_bits(int n, const Expr& e, int64_t hi, std::string_view what, uint32_t word,
                        WordKind slip = WordKind::mnemonic, int64_t lo = 0);
    uint32_t scsi_id_bits(int n, const Expr& e, uint32_t word);
    uint32_t target_word(int n, const Instruction& in, uint32_t pc, uint32_t word);
    void check_lands_on_instruction(int n, const Instruction& in, int64_t t);
    uint32_t compare_bits(int n, const Instruction& in, uint32_t word);

    // second pass: words
    void encode_all();
    void encode(int n, const Instruction& in, LineResult& out);
    void export_entries();
    std::string listing(int warnings) const;
    ScriptWords script_words();

    static bool is(const Resolved& r, SymbolKind kind) { return r.symbol != nullptr && r.symbol->kind == kind; }

    size_t source_size_;
    std::string_view source_;
    std::vector<std::string_view> lines_;
    struct CodeLine {
        int line;
        Instruction instruction;
    };
    std::vector<CodeLine> instructions_;  // for the second pass
    std::vector<int64_t> instruction_starts_;  // every placed instruction's address, in order, errors or not
    std::vector<LineResult> results_;
    std::unordered_map<std::string_view, Symbol> symbols_;
    std::vector<Diagnostic> errors_, warnings_;

    struct EntryLine {
        int line, column;
        std::string_view name;
    };
    std::vector<EntryLine> entries_;
    std::vector<ScriptWords::Named> exported_, absolutes_;
    std::optional<uint32_t> arch_;
    int arch_line_ = 0;
    std::string_view proc_;
    int proc_line_ = 0, proc_column_ = 0;
    PatchLists patches_, uses_;
    std::vector<uint32_t> zero_counts_, relocations_, data_relocations_;

    bool code_started_ = false;
    uint32_t code_address_ = 0;
    uint32_t data_address_ = 0;
    uint32_t table_entries_ = 0;
    int table_wants_entry_ = 0;  // the line after which a TABLE entry must come
    int list_open_line_ = 0;     // the line that opened a brace list still open
    std::string_view open_definition_;
    uint32_t emit_offset_ = 0;   // the loader's emit_ptr, followed along
    uint32_t text_bytes_ = 0;    // the loader's text pool
};

} // namespace zintu::assembler::pass
