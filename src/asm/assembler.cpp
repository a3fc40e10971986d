/*
 * Turns script source into a listing and, on request, into the words and patch lists that a driver
 * header is built from. The first pass, place_all, parses each line, defines its names and gives
 * it an address; the second, encode_all, turns the stored instructions into words once every label
 * is known, so jumps may lead forward. Both passes share the symbol table and a result slot per
 * line, and their errors collect in one list: a listing is made only when it is empty. Lines and
 * names are views into the source, which must outlive the run.
 */
#include "asm/assembler.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_map>

#include "asm/line_parser.h"
#include "asm/line_scanner.h"
#include "asm/listing_format.h"
#include "asm/script_words.h"
#include "asm/statement.h"

namespace zintu::assembler {

namespace {

// What the listing's loader can take.
constexpr int max_source_lines = 1998;    // the loader stops at its 1999th line
constexpr uint32_t max_table_entries = 128;
constexpr uint32_t image_room = 0xFFFE;   // code area and text pool together
constexpr uint32_t end_of_scripts_room = 9 + 15;
constexpr uint32_t max_count = 0xFFFFFF;
constexpr uint32_t table_entry_size = 8;
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

enum class SymbolKind : uint8_t { label, data, id_entry, absolute, table, external };

// For data inside a TABLE, value is the address of its bytes and entry its place in the table.
// Both are kept because one name can be used as an address or in MOVE FROM, and resolve picks
// between them.
struct Symbol {
    SymbolKind kind;
    int64_t value;  // code or data address, entry offset (ID), or the ABSOLUTE value
    int line;
    std::optional<uint32_t> entry;  // a data definition's TABLE entry offset
    uint32_t size = 0;              // a data definition's bytes
    bool after_code = false;        // declared after the first label or instruction
    bool text_after_name = false;   // an EXTERN line that goes on after its name
};

// The cast matters where char is signed: bytes of 0x80 and up, as in UTF-8 comments, would be
// negative there and count as control characters.
bool is_control_character(char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; }

// Without an early exit, so that the whole line is looked at in wide steps.
bool has_control_character(std::string_view line) {
    bool found = false;
    for (char c : line) found |= is_control_character(c);
    return found;
}

// Where a line's comment begins (a ';' or "//"); npos when it has none. The language
// has no quoted text, so the first one found is the comment.
size_t comment_start(std::string_view line) {
    for (size_t k = 0; k < line.size(); ++k)
        if (line[k] == ';' || (line[k] == '/' && k + 1 < line.size() && line[k + 1] == '/')) return k;
    return std::string_view::npos;
}

const char* kind_text(const Symbol& s) {
    switch (s.kind) {
    case SymbolKind::label: return "a label";
    case SymbolKind::data: return s.entry ? "a TABLE entry" : "data";
    case SymbolKind::id_entry: return "an ID entry";
    case SymbolKind::absolute: return "an ABSOLUTE value";
    case SymbolKind::table: return "a TABLE";
    case SymbolKind::external: return "an EXTERN symbol";
    }
    return "";
}

// Where a name is used, and so what it may be.
enum class Use : uint8_t { address, value, target, data_entry, id_entry, scsi_id };

// A TABLE's own name has no flag here because no use accepts it; resolve refuses it with the text
// in needs.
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

// The place pass fills in address and the encoding pass the words. A line without an address, such
// as an ABSOLUTE or a comment, keeps it empty, and word_count stays 0 for lines without an
// instruction.
struct LineResult {
    std::optional<uint32_t> address;
    uint32_t words[3] = {};
    int word_count = 0;
};

// A resolved name or number: its value, and the symbol when a name was given.
struct Resolved {
    int64_t value = 0;
    // Null for a plain number. Otherwise it points into symbols_, whose elements stay where they
    // are when the map grows.
    const Symbol* symbol = nullptr;
    std::string_view name;
};

// One object serves one source and one run: the collected lists are moved out into the result.
class Assembler {
public:
    explicit Assembler(std::string_view source) : source_size_(source.size()) {
        // A byte order mark is cut off before the split, so columns on the first line count from
        // the text itself.
        if (source.substr(0, byte_order_mark.size()) == byte_order_mark) source.remove_prefix(byte_order_mark.size());
        source_ = source;
        split_lines(source);
    }

    Assembly run(bool with_script_words) {
        place_all();
        encode_all();
        export_entries();
        Assembly result;
        auto by_line = [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; };
        // The passes report at different times, so a late error may belong to an early line. The
        // stable sort keeps the order of finding within a line.
        std::stable_sort(errors_.begin(), errors_.end(), by_line);
        std::stable_sort(warnings_.begin(), warnings_.end(), by_line);
        result.errors = std::move(errors_);
        result.warnings = std::move(warnings_);
        if (result.errors.empty()) {
            // The count comes from result, as warnings_ has just been moved from.
            result.listing = listing(int(result.warnings.size()));
            if (with_script_words) result.script = script_words();
        }
        return result;
    }

private:
    // A final newline does not start another line: "a\nb\n" gives two lines, while "a\n\nb" gives
    // three, the middle one empty. A carriage return before the newline is not part of the line.
    void split_lines(std::string_view source) {
        lines_.reserve(size_t(std::count(source.begin(), source.end(), '\n')) + 1);
        while (!source.empty()) {
            size_t end = source.find('\n');
            std::string_view line = source.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines_.push_back(line);
            if (end == std::string_view::npos) break;
            source.remove_prefix(end + 1);
        }
    }

    // Columns are counted from 0 inside the assembler and from 1 in the message.
    void error(int line, int column, std::string message) {
        errors_.push_back(Diagnostic{line, column + 1, std::move(message)});
    }
    void warning(int line, int column, std::string message) {
        warnings_.push_back(Diagnostic{line, column + 1, std::move(message)});
    }

    // ---- first pass: parse and place ----

    void place_all() {
        // One slot for every source line, indexed by line number minus 1, so both passes and the
        // listing can reach a line's result directly.
        results_.resize(lines_.size());
        instructions_.reserve(lines_.size());
        symbols_.reserve(lines_.size() / 4);
        // Past the loader's line limit nothing more is looked at: one error says it.
        size_t lines = std::min(lines_.size(), size_t(max_source_lines + 1));
        for (size_t i = 0; i < lines; ++i) place_line(int(i) + 1);
        if (list_open_line_ != 0) error(list_open_line_, 0, "the brace list opened here is never closed");
        if (table_wants_entry_ != 0) error(table_wants_entry_, 0, "the TABLE needs an entry after this line");
        // For example, 60000 bytes of code area and 5511 of text with the 24 for the end make
        // 65535, one more than the 65534 there are. The check is left out after other errors,
        // because lines in error are not fully counted.
        uint32_t needed = emit_offset_ + text_bytes_ + end_of_scripts_room;
        if (needed > image_room && errors_.empty())
            error(int(lines_.size()), 0, "the script and its text need " + std::to_string(needed) +
                                             " bytes; the loader's image holds " + std::to_string(image_room));
    }

    // The checks run from the most basic on and stop at the first that fails, so a line gets one
    // error from here.
    bool line_fits(int n, std::string_view line, const Statement& st) {
        if (has_control_character(line)) {
            size_t c = 0;
            while (!is_control_character(line[c])) ++c;
            error(n, int(c), "control character in the line");
            return false;
        }
        if (n == max_source_lines + 1) {
            error(n, 0, "a listing holds at most " + std::to_string(max_source_lines) + " lines");
            return false;
        }
        // The words printed before the source text take room from it, so the limit depends on the
        // instruction: a three-word one leaves less space than a line without code. The column
        // reported is that of the first character that does not fit.
        int words = st.instruction ? int(st.instruction->size() / 4) : 0;
        int room = longest_listing_line - text_column_after(words);
        if (int(line.size()) > room) {
            error(n, room, "line too long: a listing line has room for " + std::to_string(room) +
                               " characters of source here");
            return false;
        }
        return true;
    }

    // Parsing comes before the fit check, which needs the instruction's size. Only a line that
    // passes every check reaches its place function; one with a parse error goes to recover
    // instead.
    void place_line(int n) {
        std::string_view line = lines_[size_t(n - 1)];
        Statement st;
        std::optional<LineError> parse_error = parse_line(line, list_open_line_ != 0, st);
        // Counted for lines in error as well, with one byte more for the end of the line.
        text_bytes_ += uint32_t(line.size()) + 1;
        if (!line_fits(n, line, st)) return;
        if (parse_error) {
            error(n, parse_error->column, parse_error->message + why_no_name(*parse_error));
            recover(n, line, st);
            return;
        }
        if (!loader_reads_as_written(n, line, st)) return;
        // Anything but a definition is refused here, even an empty line between two entries. The
        // flag is then cleared, so a broken TABLE is reported once and not again on each line that
        // follows.
        if (table_wants_entry_ != 0 && st.kind != StatementKind::definition) {
            error(n, 0, "a TABLE entry must follow here (name = {...}, name = N{value} or name = ID{...})");
            table_wants_entry_ = 0;
        }
        switch (st.kind) {
        case StatementKind::empty: break;
        case StatementKind::absolute: place_absolute(n, st); break;
        case StatementKind::definition: place_definition(n, st); break;
        case StatementKind::continuation: place_continuation(st); break;
        case StatementKind::table: place_table(n, st); break;
        case StatementKind::label:
        case StatementKind::instruction: place_code(n, st); break;
        case StatementKind::external: place_external(n, line, st); break;
        case StatementKind::entry: entries_.push_back({n, st.name_column, st.name}); break;
        case StatementKind::arch: place_arch(n, st); break;
        case StatementKind::proc: place_proc(n, st); break;
        }
    }

    // The loader reads a definition's text to its end, and takes EXTERN, EXTERNAL and
    // TABLE at a line's start as its keywords: what would read otherwise is refused.
    bool loader_reads_as_written(int n, std::string_view line, const Statement& st) {
        bool extern_line = st.is_extern || st.kind == StatementKind::external;
        // The comment is looked for only on the lines whose comment the loader could misread; npos
        // switches both checks below off for all others.
        size_t comment = extern_line || table_wants_entry_ != 0 ? comment_start(line) : std::string_view::npos;
        bool slashes = comment != std::string_view::npos && line[comment] == '/';
        if (slashes && extern_line) {
            error(n, int(comment), "the loader reads an EXTERN line to its end: write this comment after ';'");
            return false;
        }
        if (slashes && table_wants_entry_ != 0 && line.find('\\', comment) != std::string_view::npos &&
            !st.continues_table) {
            error(n, int(comment), "the loader would take the '\\' in this comment as a TABLE that goes on: write it after ';'");
            table_wants_entry_ = 0;
            return false;
        }
        bool defines = st.kind == StatementKind::definition || st.kind == StatementKind::label;
        if (defines && !st.is_extern) {
            size_t after = size_t(st.name_column) + st.name.size();
            // Only a blank right after the name makes it a keyword to the loader: TABLE followed
            // by a space is refused, TABLE followed directly by ':' or '=' is not.
            bool blank_after = after < line.size() && (line[after] == ' ' || line[after] == '\t');
            bool keyword = blank_after && (same_word(st.name, "EXTERN") || same_word(st.name, "EXTERNAL") ||
                                           same_word(st.name, "TABLE"));
            if (keyword && line.find_first_not_of(" \t") == size_t(st.name_column)) {
                std::string keyword(st.name);
                for (char& c : keyword) c = char(std::toupper(static_cast<unsigned char>(c)));
                error(n, st.name_column, quoted(st.name) + " cannot be a name here: the loader takes " + keyword +
                                             " at a line's start as its keyword");
                return false;
            }
        }
        return true;
    }

    // A name found where only a word of the language may stand: the message says why it
    // cannot be used there.
    std::string why_no_name(const LineError& e) const {
        // Empty when the parser named no word or when the word is not defined so far. This runs in
        // the first pass, so names from lines further down are not known yet.
        if (e.word.empty()) return {};
        auto it = symbols_.find(e.word);
        if (it == symbols_.end()) return {};
        return "; " + quoted(e.word) + " is " + kind_text(it->second) + " (line " + std::to_string(it->second.line) +
               "), and only " + e.needed + " can stand here";
    }

    // After an error on a line: its name stays defined and an open brace list stays
    // open, so that the lines after it report only their own errors. An unknown line
    // counts as if it were not there.
    void recover(int n, std::string_view line, Statement& st) {
        // The raw text is searched for braces and backslashes, since the parser stopped at the
        // error and its flags may not cover the rest of the line.
        bool has_close = line.find('}') != std::string_view::npos;
        if (st.kind == StatementKind::continuation && has_close) list_open_line_ = 0;
        if (st.kind == StatementKind::definition && line.find('{') != std::string_view::npos && !has_close)
            list_open_line_ = n;
        bool table_entry = st.kind == StatementKind::definition && table_wants_entry_ != 0;
        if (table_entry) table_wants_entry_ = line.find('\\') != std::string_view::npos ? n : 0;
        // A name that is already defined keeps its first meaning. A new one gets the kind its
        // statement suggests, with placeholder values that reach no output, because the error
        // prevents the listing.
        if (!st.name.empty() && symbols_.find(st.name) == symbols_.end()) {
            SymbolKind kind = st.kind == StatementKind::label || st.kind == StatementKind::proc ? SymbolKind::label
                              : st.kind == StatementKind::absolute                             ? SymbolKind::absolute
                              : st.kind == StatementKind::table                                ? SymbolKind::table
                              : st.kind == StatementKind::external                             ? SymbolKind::external
                              : st.is_id                                                       ? SymbolKind::id_entry
                                                                                               : SymbolKind::data;
            std::optional<uint32_t> entry;
            // Any entry offset will do: it only has to be set, so that a MOVE FROM with this name
            // is not reported as well.
            if (kind == SymbolKind::data && table_entry) entry = 0;
            if (st.kind != StatementKind::entry)
                symbols_.try_emplace(st.name, Symbol{kind, kind == SymbolKind::label ? code_address_ : 0, n, entry});
        }
        bool code = st.kind == StatementKind::label || st.kind == StatementKind::proc ||
                    (st.kind == StatementKind::instruction && !st.unknown);
        if (code) {
            code_started_ = true;
            // An instruction in error still takes its room, so jumps to it land on a start.
            if (st.instruction && !st.unknown) {
                instruction_starts_.push_back(code_address_);
                code_address_ += st.instruction->size();
            }
        }
        st = Statement{};
    }

    bool before_code(int n, const Statement& st) {
        if (!code_started_) return true;
        error(n, st.name_column, "declarations must come before the first instruction or label");
        return false;
    }

    // The first definition stays in force; a second one changes nothing and the message gives the
    // line of the first.
    void define(int n, const Statement& st, Symbol symbol) {
        auto [it, added] = symbols_.try_emplace(st.name, symbol);
        if (!added)
            error(n, st.name_column,
                  quoted(st.name) + " is already defined on line " + std::to_string(it->second.line));
    }

    // An ABSOLUTE value may come after the code starts: the loader needs it before the
    // code only where it names a move's address, and that use is checked.
    void place_absolute(int n, const Statement& st) {
        // Resolved already in the first pass, so the expression can only use names defined on
        // lines above it.
        std::optional<Resolved> value = resolve(n, st.value, Use::value);
        if (value && (value->value < 0 || value->value > 0xFFFFFFFFll)) {
            error(n, st.value.column, "value " + std::to_string(value->value) + " is out of range (0 to 4294967295)");
            value.reset();
        }
        // Defined with 0 even after an error, so that uses of the name are not reported as
        // undefined on top.
        Symbol symbol{SymbolKind::absolute, value ? value->value : 0, n, std::nullopt};
        symbol.after_code = code_started_;
        define(n, st, symbol);
        // The line number tells whether the name in the table is this line's own. A duplicate
        // finds the earlier line there and is not recorded a second time.
        if (value && symbols_.at(st.name).line == n) absolutes_.push_back({std::string(st.name), uint32_t(value->value)});
    }

    void place_external(int n, std::string_view line, const Statement& st) {
        Symbol symbol{SymbolKind::external, 0, n, std::nullopt};
        symbol.after_code = code_started_;
        size_t after = size_t(st.name_column) + st.name.size();
        // True for whatever follows the name, be it a blank or a comment. It does no harm by
        // itself; check_loader_resolves objects only when the symbol is used as an address.
        symbol.text_after_name = after < line.size();
        define(n, st, symbol);
    }

    void place_arch(int n, const Statement& st) {
        // The first ARCH counts. Repeating the same number is accepted, a different one is an
        // error that points back to the first.
        if (!arch_) {
            arch_ = st.arch;
            arch_line_ = n;
        } else if (*arch_ != st.arch) {
            error(n, 0, "ARCH " + std::to_string(st.arch) + " differs from ARCH " + std::to_string(*arch_) + " on line " +
                            std::to_string(arch_line_));
        }
    }

    // A PROC is a label: the loader reads "name:" in its text as one. The first names
    // the driver header's array; a later one is exported like an ENTRY.
    void place_proc(int n, const Statement& st) {
        if (proc_.empty()) proc_ = st.name;
        else entries_.push_back({n, st.name_column, st.name});
        // A copy marked as a label goes through place_code, so the name is defined and an
        // instruction on the same line is placed as after any label.
        Statement label = st;
        label.kind = StatementKind::label;
        place_code(n, label);
        if (!st.proc_has_colon) results_[size_t(n - 1)].address.reset();  // no label for the loader
    }

    // The loader writes an address word (aligned to 4) before each definition's bytes.
    void emit_definition(uint32_t bytes) {
        // Rounding down and adding 8 leads to the next multiple of 4 and past the address word:
        // from 13, 12 + 8 = 20, and 5 bytes then end at 25. An offset of exactly 12 gives the same
        // result, as the loader always moves on.
        emit_offset_ = (emit_offset_ & ~3u) + 8 + bytes;
    }

    void place_definition(int n, Statement& st) {
        if (!before_code(n, st)) return;
        bool in_table = table_wants_entry_ != 0;
        // Cleared before the checks, so an entry that is refused does not also bring the complaint
        // that an entry is missing. A trailing ', \' sets it again below.
        table_wants_entry_ = 0;
        if (st.continues_table && !in_table)
            return error(n, st.continue_column, "', \\' continues a TABLE, but no TABLE is open here");
        if (st.is_id && !in_table) return error(n, st.name_column, "an ID{...} entry belongs in a TABLE");
        if (st.is_extern && st.list_goes_on) return error(n, st.name_column, "an EXTERN definition must fit on one line");
        Symbol symbol{SymbolKind::data, data_address_, n, std::nullopt, st.data_size()};
        if (in_table) {
            if (st.is_extern) return error(n, st.name_column, "an EXTERN cell cannot be a TABLE entry");
            if (st.list_goes_on) return error(n, st.name_column, "a TABLE entry must fit on one line");
            if (table_entries_ == max_table_entries)
                return error(n, st.name_column, "more than " + std::to_string(max_table_entries) + " TABLE entries");
            // Entries are numbered from 0 and take 8 bytes each: the third gets offset 16, and the
            // last of the 128 gets 1016.
            uint32_t entry = table_entries_++ * table_entry_size;
            if (st.continues_table) table_wants_entry_ = n;
            // An ID entry has no bytes of its own. Its line shows the offset in the table, and
            // data_address_ stays put, so the next data follows on directly.
            if (st.is_id) {
                results_[size_t(n - 1)].address = entry;
                emit_definition(0);
                return define(n, st, Symbol{SymbolKind::id_entry, entry, n, std::nullopt});
            }
            symbol.entry = entry;
        }
        // An entry with data shows its data address here; its table offset is kept in the symbol
        // only.
        results_[size_t(n - 1)].address = data_address_;
        define(n, st, symbol);
        // Data addresses move on once per definition, even for an EXTERN line whose bytes the
        // loader emits twice below.
        data_address_ += st.data_size();
        // An EXTERN line with an address field is read twice by the loader.
        for (int copies = st.is_extern ? 2 : 1; copies > 0; --copies) emit_definition(st.data_size());
        if (st.list_goes_on) {
            list_open_line_ = n;
            open_definition_ = st.name;
        }
    }

    void place_continuation(const Statement& st) {
        // The bytes follow the earlier ones directly, without a new address word, so
        // emit_definition is not used here.
        data_address_ += st.data_size();
        emit_offset_ += st.data_size();
        auto it = symbols_.find(open_definition_);
        // If the open definition was a duplicate, the name leads to the earlier one. Comparing
        // lines keeps these bytes from being added to the wrong symbol.
        if (it != symbols_.end() && it->second.line == list_open_line_) it->second.size += st.data_size();
        if (!st.list_goes_on) list_open_line_ = 0;
    }

    void place_table(int n, const Statement& st) {
        if (!before_code(n, st)) return;
        define(n, st, Symbol{SymbolKind::table, 0, n, std::nullopt});
        table_wants_entry_ = n;
    }

    void place_code(int n, const Statement& st) {
        // The first label or instruction closes the declarations: from here on before_code refuses
        // data and TABLE lines. The start moves to the next multiple of 4 above the data, so 24
        // and 25 both give 28.
        if (!code_started_) {
            code_started_ = true;
            emit_offset_ = (emit_offset_ & ~3u) + 4;  // the loader's start rule
        }
        results_[size_t(n - 1)].address = code_address_;
        // The label takes the address before the instruction on its line moves it on: at 16 with
        // an 8-byte instruction, the label is 16 and the next line starts at 24.
        if (st.kind == StatementKind::label) define(n, st, Symbol{SymbolKind::label, code_address_, n, std::nullopt});
        if (st.instruction) {
            instructions_.push_back(CodeLine{n, *st.instruction});
            instruction_starts_.push_back(code_address_);
            code_address_ += st.instruction->size();
            emit_offset_ += st.instruction->size();
        }
    }

    // ---- names ----

    std::optional<Resolved> resolve(int n, const Expr& e, Use use, WordKind slip = WordKind::mnemonic) {
        // Without a name the expression is a plain number held in offset, and the kind of use does
        // not matter.
        if (e.name_at == nullptr) return Resolved{e.offset, nullptr, {}};
        auto it = symbols_.find(e.name());
        if (it == symbols_.end()) {
            // The argument slip says which sort of word the writer may have misspelled here, such
            // as a phase or a register. Its default, mnemonic, stands for no suggestion.
            std::string nearest = slip == WordKind::mnemonic ? "" : nearest_words(e.name(), slip);
            if (!nearest.empty()) error(n, e.column, quoted(e.name()) + " is not defined (did you mean " + nearest + "?)");
            else if (is_reserved_word(e.name())) error(n, e.column, quoted(e.name()) + " is a word of the language, not a name");
            else error(n, e.column, quoted(e.name()) + " is not defined");
            return std::nullopt;
        }
        const Symbol& s = it->second;
        UseRule rule = rule_of(use);
        std::optional<int64_t> value;
        switch (s.kind) {
        case SymbolKind::label: if (rule.label) value = s.value; break;
        // The same name has two values: MOVE FROM takes the offset of its TABLE entry, an address
        // the place of its bytes. For any other use no value is set and the error below follows.
        case SymbolKind::data:
            if (use == Use::data_entry && s.entry) value = *s.entry;
            else if (use == Use::address) value = s.value;
            break;
        case SymbolKind::id_entry: if (rule.id_entry) value = s.value; break;
        case SymbolKind::absolute: if (rule.absolute) value = s.value; break;
        case SymbolKind::external: if (rule.external) value = 0; break;  // the host's value goes in
        case SymbolKind::table: break;
        }
        if (!value) {
            error(n, e.column, quoted(e.name()) + " is " + kind_text(s) + ": " + rule.needs);
            return std::nullopt;
        }
        // The offset written after the name is added without a check; ranged looks at the sum.
        return Resolved{*value + e.offset, &s, e.name()};
    }

    // The value of e within lo..hi, else an error; `what` names it in the message.
    std::optional<Resolved> ranged(int n, const Expr& e, Use use, int64_t lo, int64_t hi, std::string_view what,
                                   WordKind slip = WordKind::mnemonic) {
        // Both limits are allowed values, and they apply to the name with its offset: an ABSOLUTE
        // 250 plus 10 is refused as 260 where 0 to 255 is asked for.
        std::optional<Resolved> r = resolve(n, e, use, slip);
        if (!r) return std::nullopt;
        if (r->value < lo || r->value > hi) {
            error(n, e.column, std::string(what) + " " + std::to_string(r->value) + " is out of range (" + std::to_string(lo) + " to " +
                                   std::to_string(hi) + ")");
            return std::nullopt;
        }
        return r;
    }

    // ---- what the host patches and relocates ----

    void patch(std::string_view symbol, uint32_t word) {
        // Each symbol gets one record, in order of first use, and patch_index_ remembers where it
        // is. A name used in words 3 and 9 ends up as one record holding 3 and 9. These are word
        // indexes, not byte addresses.
        auto [it, added] = patch_index_.try_emplace(symbol, patches_.size());
        if (added) patches_.push_back({std::string(symbol), {}});
        patches_[it->second].words.push_back(word);
    }
    static bool is(const Resolved& r, SymbolKind kind) { return r.symbol != nullptr && r.symbol->kind == kind; }
    // An EXTERN symbol is always the host's to fill in.
    void patch_external(const Resolved& r, uint32_t word) {
        if (is(r, SymbolKind::external)) patch(r.name, word);
    }

    // ---- fields ----

    // Address words wrap modulo 2^32, as the loader's relocation does.
    uint32_t address_word(int n, const Expr& e, uint32_t word, std::optional<uint32_t> moved) {
        // The range covers negative values as well, so an address of -4 is accepted and becomes
        // 0xFFFFFFFC.
        std::optional<Resolved> r = ranged(n, e, Use::address, -0x80000000ll, 0xFFFFFFFFll, "address");
        if (!r) return 0;
        patch_external(*r, word);
        if (r->symbol != nullptr) check_loader_resolves(n, e, *r->symbol);
        // Code and data can be moved to different places, so their words go into separate lists.
        // Plain numbers and ABSOLUTE values are in neither, as they stay the same wherever the
        // script lies.
        if (is(*r, SymbolKind::label)) relocations_.push_back(word);
        if (is(*r, SymbolKind::data)) {
            data_relocations_.push_back(word);
            check_within_definition(n, e, *r->symbol, moved);
        }
        return uint32_t(r->value);
    }

    // The loader finds the names of addresses among the lines before the code, by their text.
    void check_loader_resolves(int n, const Expr& e, const Symbol& s) {
        if (s.kind == SymbolKind::absolute && s.after_code)
            error(n, e.column, "the ABSOLUTE value " + quoted(e.name()) + " names an address here: declare it before the "
                               "first label or instruction, where the loader looks for it");
        if (s.kind == SymbolKind::external && !s.after_code && s.text_after_name)
            error(n, e.column, "the loader would take line " + std::to_string(s.line) + " as the place of " +
                                   quoted(e.name()) + ": end that EXTERN line at the name");
    }

    void check_within_definition(int n, const Expr& e, const Symbol& s, std::optional<uint32_t> moved) {
        // Without a known count there is nothing to compare, and names of TABLE entries are left
        // out.
        if (!moved || s.entry) return;
        // For a definition of 8 bytes, moving 2 at offset 6 ends at 8 and is fine; moving 4 there
        // ends at 10 and gives the warning. A negative offset always does.
        int64_t end = e.offset + int64_t(*moved);
        if (e.offset >= 0 && end <= int64_t(s.size)) return;
        warning(n, e.column, "a move of " + std::to_string(*moved) + " bytes at " + quoted(e.name()) +
                                 (e.offset != 0 ? " + " + std::to_string(e.offset) : "") + " runs past its " +
                                 std::to_string(s.size) + " bytes");
    }

    // A block move's count; 0 (written, an ABSOLUTE 0 or an EXTERN symbol) is the host's
    // to patch, and the chip stops on such a move as it stands.
    std::optional<uint32_t> count_bits(int n, const Instruction& in, uint32_t word) {
        // No value means an error was reported, while 0 is a valid result. The caller needs the
        // difference, because without a count the address is not checked against its definition.
        std::optional<Resolved> r = ranged(n, in.count, Use::value, 0, max_count, "count");
        if (!r) return std::nullopt;
        if (r->value != 0) return uint32_t(r->value);
        // A count with a name goes on that name's patch list; a written 0 has no name, so only its
        // word index is kept.
        if (r->symbol != nullptr) patch(r->name, word);
        else zero_counts_.push_back(word);
        warning(n, in.count.column, "a block move of 0 bytes: the chip stops on it unless the host patches its count");
        return 0u;
    }

    uint32_t entry_bits(int n, const Expr& e, Use use, uint32_t word) {
        std::optional<Resolved> r = ranged(n, e, use, -0x800000ll, 0x7FFFFFll, "TABLE offset");
        if (!r) return 0;
        patch_external(*r, word);
        // The mask keeps a negative offset within 24 bits: -8 becomes 0xFFFFF8. Without it the
        // sign bits would spill into the top byte of word 1 when a SELECT FROM ORs the result in.
        return uint32_t(r->value) & 0xFFFFFF;
    }

    uint32_t value_bits(int n, const Expr& e, int64_t hi, std::string_view what, uint32_t word,
                        WordKind slip = WordKind::mnemonic, int64_t lo = 0) {
        // The result is 0 after an error, which is harmless: with an error on record no listing or
        // script is made.
        std::optional<Resolved> r = ranged(n, e, Use::value, lo, hi, what, slip);
        if (!r) return 0;
        patch_external(*r, word);
        return uint32_t(r->value);
    }

    // A number 0 to 7 is a target's ID; a name's value is the ID field itself, into
    // which the host ORs the target's bit.
    uint32_t scsi_id_bits(int n, const Expr& e, uint32_t word) {
        // ID 3 becomes 1 << 3 = 0x08 and, moved up by 16, 0x080000. A name that stands for 0x08
        // gives the same word, since its value is already the bit.
        if (e.name_at == nullptr) return (1u << value_bits(n, e, 7, "SCSI ID", word)) << 16;
        std::optional<Resolved> r = ranged(n, e, Use::scsi_id, 0, 0xFF, "SCSI ID field");
        if (!r) return 0;
        // Recorded for every name, an ABSOLUTE value included, unlike patch_external, which takes
        // EXTERN symbols only.
        patch(r->name, word);
        return uint32_t(r->value) << 16;
    }

    uint32_t target_word(int n, const Instruction& in, uint32_t pc, uint32_t word) {
        std::optional<Resolved> r = resolve(n, in.target, Use::target);
        if (!r) return 0;
        // Past this block the target is a label or a plain number, both taken as places within the
        // script.
        if (r->symbol != nullptr && r->symbol->kind != SymbolKind::label) {
            if (in.relative) {
                error(n, in.target.column, quoted(r->name) + " is " + kind_text(*r->symbol) + ": REL() takes a label");
                return 0;
            }
            patch(r->name, word);  // a fragment the host builds and patches in
            return uint32_t(r->value);
        }
        if (in.form == Form::jump_call) check_lands_on_instruction(n, in, r->value);
        if (!in.relative) {
            // Only a full address needs relocating. A distance stays right wherever the script is
            // loaded, so the relative branch below records nothing.
            relocations_.push_back(word);
            return uint32_t(r->value);
        }
        // The chip takes a relative address as a signed 24-bit distance from DSP.
        int64_t distance = r->value - int64_t(pc + in.size());
        if (distance < -0x800000ll || distance > 0x7FFFFFll) {
            error(n, in.target.column, "REL() distance " + std::to_string(distance) + " is out of range (-8388608 to 8388607)");
            return 0;
        }
        return uint32_t(distance);
    }

    // A jump or call into the middle of an instruction, or outside the script.
    void check_lands_on_instruction(int n, const Instruction& in, int64_t t) {
        // The search needs ascending addresses, which holds because the first pass adds them as
        // code_address_ grows. Instructions in error are in the list too.
        bool on_instruction = std::binary_search(instruction_starts_.begin(), instruction_starts_.end(), t);
        // The address just past the last instruction also passes, so a label at the very end of
        // the script gives no warning.
        if (on_instruction || t == int64_t(code_address_)) return;
        warning(n, in.target.column, std::string(in.mnemonic) + " to " + std::to_string(t) +
                                         ", which is not the start of an instruction");
    }

    uint32_t compare_bits(int n, const Instruction& in, uint32_t word) {
        // The data value fills bits 0 to 7 and the mask bits 8 to 15: data 0x12 with mask 0xF0
        // gives 0xF012.
        if (!in.compares_data) return 0;
        uint32_t bits = value_bits(n, in.data, 0xFF, "data value", word, WordKind::phase);
        if (in.has_mask) bits |= value_bits(n, in.mask, 0xFF, "mask", word) << 8;
        return bits;
    }

    // ---- second pass: words ----

    void encode_all() {
        for (const CodeLine& c : instructions_) encode(c.line, c.instruction, results_[size_t(c.line - 1)]);
    }

    void encode(int n, const Instruction& in, LineResult& out) {
        uint32_t pc = out.address.value_or(0);
        // Addresses count bytes and the patch lists count words, so an instruction at 24 has words
        // 6, 7 and 8. The third is used only by a memory move.
        uint32_t first = pc / 4, second = first + 1, third = first + 2;  // word indexes
        uint32_t w1 = in.word1, w2 = 0, w3 = 0;
        switch (in.form) {
        case Form::block_move: {
            // The count is worked out first because the address check takes it as the length of
            // the move.
            std::optional<uint32_t> count = count_bits(n, in, first);
            w1 |= count.value_or(0);
            // With this bit set the operand is not where the bytes themselves lie, so the count
            // says nothing about the size of that definition and the check is left out.
            bool indirect = (in.word1 & 0x20000000) != 0;
            w2 = address_word(n, in.operand, second, indirect ? std::nullopt : count);
            break;
        }
        case Form::table_move: w2 = entry_bits(n, in.operand, Use::data_entry, second); break;
        case Form::memory_move: {
            // The lower limit is 1: a memory move of 0 bytes is an error, while a block move of 0
            // gives just a warning.
            uint32_t count = value_bits(n, in.count, max_count, "count", first, WordKind::mnemonic, 1);
            w1 |= count;
            // Source and destination each get the bounds check with the same count, and each its
            // own word for patches and relocation.
            w2 = address_word(n, in.operand, second, count);
            w3 = address_word(n, in.destination, third, count);
            break;
        }
        case Form::register_move:
            // The value goes into bits 8 to 15 of word 1; a move without data keeps word 1 as the
            // parser made it.
            if (in.has_data) w1 |= value_bits(n, in.data, 0xFF, "value", first, WordKind::register_byte) << 8;
            break;
        case Form::select:
            w1 |= scsi_id_bits(n, in.operand, first);
            w2 = target_word(n, in, pc, second);
            break;
        case Form::select_table:
            w1 |= entry_bits(n, in.operand, Use::id_entry, first);
            w2 = target_word(n, in, pc, second);
            // Table-indirect I/O keeps word 2 as it stands when the debugger loads it.
            if (!in.relative && in.target.name_at != nullptr)
                warning(n, in.target.column, "the debugger's loader leaves this alternative address unrelocated: "
                                             "write REL(" + std::string(in.target.name()) + ") to run it in Zintu");
            break;
        case Form::wait_reselect: w2 = target_word(n, in, pc, second); break;
        case Form::wait_disconnect:
        case Form::set_clear:
        case Form::nop: break;
        case Form::jump_call:
            w1 |= compare_bits(n, in, first);
            w2 = target_word(n, in, pc, second);
            break;
        case Form::return_: w1 |= compare_bits(n, in, first); break;
        case Form::interrupt:
            w1 |= compare_bits(n, in, first);
            w2 = value_bits(n, in.operand, 0xFFFFFFFFll, "vector", second);
            break;
        }
        // All three words are stored, but word_count says how many belong to the instruction, so a
        // two-word one does not show the spare 0.
        out.words[0] = w1;
        out.words[1] = w2;
        out.words[2] = w3;
        out.word_count = int(in.size() / 4);
    }

    // Runs after all lines are placed, so an ENTRY may stand above its label. A name exported
    // twice, for instance by ENTRY and by a later PROC, is listed once.
    void export_entries() {
        for (const EntryLine& e : entries_) {
            auto it = symbols_.find(e.name);
            if (it == symbols_.end()) {
                error(e.line, e.column, quoted(e.name) + " is not defined");
            } else if (it->second.kind != SymbolKind::label) {
                error(e.line, e.column, quoted(e.name) + " is " + kind_text(it->second) + ": ENTRY exports a label");
            } else if (std::none_of(exported_.begin(), exported_.end(), [&](const auto& x) { return x.name == e.name; })) {
                exported_.push_back({std::string(e.name), uint32_t(it->second.value)});
            }
        }
    }

    std::string listing(int warnings) const {
        std::string out;
        // An estimate that gives each line room for the widest address and word columns, so the
        // text seldom has to be moved as it grows.
        out.reserve(source_size_ + lines_.size() * (text_column_after(3) + 1) + 128);
        for (size_t i = 0; i < lines_.size(); ++i) {
            const LineResult& r = results_[i];
            append_listing_line(out, int(i) + 1, r.address, std::span<const uint32_t>(r.words, size_t(r.word_count)),
                                lines_[i]);
        }
        // The error count is a plain 0, because run makes a listing only when there were no
        // errors.
        append_listing_trailer(out, 0, warnings, arch_);
        return out;
    }

    // Has to come last, and only once: it moves the collected lists out of the object.
    ScriptWords script_words() {
        ScriptWords s;
        s.arch = arch_;
        s.proc = std::string(proc_);
        s.source = std::string(source_);
        s.instructions.reserve(instructions_.size());
        for (const CodeLine& c : instructions_) {
            const LineResult& r = results_[size_t(c.line - 1)];
            std::string_view text = lines_[size_t(c.line - 1)];
            ScriptWords::Instruction& in = s.instructions.emplace_back();
            in.line = c.line;
            in.address = r.address.value_or(0);
            std::copy(std::begin(r.words), std::end(r.words), in.words);
            in.word_count = r.word_count;
            // Kept as a position in the source rather than a view: s.source is a copy of the same
            // text, so the position still fits when the caller's source is gone.
            in.text_at = size_t(text.data() - source_.data());
            in.text_size = text.size();
        }
        s.entries = std::move(exported_);
        s.absolutes = std::move(absolutes_);
        s.patches = std::move(patches_);
        s.zero_counts = std::move(zero_counts_);
        s.relocations = std::move(relocations_);
        s.data_relocations = std::move(data_relocations_);
        return s;
    }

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
    // The keys are views into the source text, so defining a name copies nothing.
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
    std::vector<ScriptWords::Patches> patches_;
    // From a symbol's name to its position in patches_; the vector only grows at its end, so
    // positions stay valid.
    std::unordered_map<std::string_view, size_t> patch_index_;
    // Word indexes, in the order the second pass meets them.
    std::vector<uint32_t> zero_counts_, relocations_, data_relocations_;

    bool code_started_ = false;
    // Code and data addresses both start at 0 and grow on their own, so the same number can stand
    // for a label and for a data cell; the symbol's kind tells them apart.
    uint32_t code_address_ = 0;
    uint32_t data_address_ = 0;
    uint32_t table_entries_ = 0;
    int table_wants_entry_ = 0;  // the line after which a TABLE entry must come
    int list_open_line_ = 0;     // the line that opened a brace list still open
    // The name in the line that opened the list, through which place_continuation finds the symbol
    // to enlarge.
    std::string_view open_definition_;
    uint32_t emit_offset_ = 0;   // the loader's emit_ptr, followed along
    uint32_t text_bytes_ = 0;    // the loader's text pool
};

} // namespace

Assembly assemble(std::string_view source, bool script_words) { return Assembler(source).run(script_words); }

} // namespace zintu::assembler
