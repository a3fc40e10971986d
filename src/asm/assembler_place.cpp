// The first pass: every line parsed, its labels, data and TABLE entries placed where
// the loader will put them, and what the loader would read otherwise refused.
#include <algorithm>
#include <cctype>

#include "asm/assembler_passes.h"
#include "asm/line_parser.h"
#include "asm/line_scanner.h"
#include "asm/listing_format.h"

namespace zintu::assembler::pass {

namespace {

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

} // namespace

void Assembler::place_all() {
    results_.resize(lines_.size());
    instructions_.reserve(lines_.size());
    symbols_.reserve(lines_.size() / 4);
    // Past the loader's line limit nothing more is looked at: one error says it.
    size_t lines = std::min(lines_.size(), size_t(max_source_lines + 1));
    for (size_t i = 0; i < lines; ++i) place_line(int(i) + 1);
    if (list_open_line_ != 0) error(list_open_line_, 0, "the brace list opened here is never closed");
    if (table_wants_entry_ != 0) error(table_wants_entry_, 0, "the TABLE needs an entry after this line");
    uint32_t needed = emit_offset_ + text_bytes_ + end_of_scripts_room;
    if (needed > image_room && errors_.empty())
        error(int(lines_.size()), 0, "the script and its text need " + std::to_string(needed) +
                                         " bytes; the loader's image holds " + std::to_string(image_room));
}

bool Assembler::line_fits(int n, std::string_view line, const Statement& st) {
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
    int words = st.instruction ? int(st.instruction->size() / 4) : 0;
    int room = longest_listing_line - text_column_after(words);
    if (expanded_length(line) > size_t(room)) {
        bool tabs = line.find('\t') != std::string_view::npos;
        error(n, room, "line too long: a listing line has room for " + std::to_string(room) +
                           " characters of source here" + (tabs ? " (a tab reaches the next multiple of 8)" : ""));
        return false;
    }
    return true;
}

void Assembler::place_line(int n) {
    std::string_view line = lines_[size_t(n - 1)];
    Statement st;
    std::optional<LineError> parse_error = parse_line(line, list_open_line_ != 0, st);
    text_bytes_ += uint32_t(expanded_length(line)) + 1;
    if (!line_fits(n, line, st)) return;
    if (parse_error) {
        error(n, parse_error->column, parse_error->message + why_no_name(*parse_error));
        recover(n, line, st);
        return;
    }
    if (!loader_reads_as_written(n, line, st)) return;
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
bool Assembler::loader_reads_as_written(int n, std::string_view line, const Statement& st) {
    bool extern_line = st.is_extern || st.kind == StatementKind::external;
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
std::string Assembler::why_no_name(const LineError& e) const {
    if (e.word.empty()) return {};
    auto it = symbols_.find(e.word);
    if (it == symbols_.end()) return {};
    return "; " + quoted(e.word) + " is " + kind_text(it->second) + " (line " + std::to_string(it->second.line) +
           "), and only " + e.needed + " can stand here";
}

// After an error on a line: its name stays defined and an open brace list stays
// open, so that the lines after it report only their own errors. An unknown line
// counts as if it were not there.
void Assembler::recover(int n, std::string_view line, Statement& st) {
    bool has_close = line.find('}') != std::string_view::npos;
    if (st.kind == StatementKind::continuation && has_close) list_open_line_ = 0;
    if (st.kind == StatementKind::definition && line.find('{') != std::string_view::npos && !has_close)
        list_open_line_ = n;
    bool table_entry = st.kind == StatementKind::definition && table_wants_entry_ != 0;
    if (table_entry) table_wants_entry_ = line.find('\\') != std::string_view::npos ? n : 0;
    if (!st.name.empty() && symbols_.find(st.name) == symbols_.end()) {
        SymbolKind kind = st.kind == StatementKind::label || st.kind == StatementKind::proc ? SymbolKind::label
                          : st.kind == StatementKind::absolute                             ? SymbolKind::absolute
                          : st.kind == StatementKind::table                                ? SymbolKind::table
                          : st.kind == StatementKind::external                             ? SymbolKind::external
                          : st.is_id                                                       ? SymbolKind::id_entry
                                                                                           : SymbolKind::data;
        std::optional<uint32_t> entry;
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

bool Assembler::before_code(int n, const Statement& st) {
    if (!code_started_) return true;
    error(n, st.name_column, "declarations must come before the first instruction or label");
    return false;
}

void Assembler::define(int n, const Statement& st, Symbol symbol) {
    auto [it, added] = symbols_.try_emplace(st.name, symbol);
    // "PROC name:" and then "name:" at the same address, as driver sources write it.
    bool proc_label = it->second.proc && symbol.kind == SymbolKind::label && it->second.value == symbol.value;
    if (!added && !proc_label)
        error(n, st.name_column,
              quoted(st.name) + " is already defined on line " + std::to_string(it->second.line));
}

// An ABSOLUTE value may come after the code starts: the loader needs it before the
// code only where it names a move's address, and that use is checked.
void Assembler::place_absolute(int n, const Statement& st) {
    std::optional<Resolved> value = resolve(n, st.value, Use::value);
    if (value && (value->value < 0 || value->value > 0xFFFFFFFFll)) {
        error(n, st.value.column, "value " + std::to_string(value->value) + " is out of range (0 to 4294967295)");
        value.reset();
    }
    Symbol symbol{SymbolKind::absolute, value ? value->value : 0, n, std::nullopt};
    symbol.after_code = code_started_;
    define(n, st, symbol);
    if (value && symbols_.at(st.name).line == n)
        absolutes_.push_back({std::string(st.name), uint32_t(value->value), n, st.name_column + 1});
}

void Assembler::place_external(int n, std::string_view line, const Statement& st) {
    Symbol symbol{SymbolKind::external, 0, n, std::nullopt};
    symbol.after_code = code_started_;
    size_t after = size_t(st.name_column) + st.name.size();
    symbol.text_after_name = after < line.size();
    define(n, st, symbol);
}

void Assembler::place_arch(int n, const Statement& st) {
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
void Assembler::place_proc(int n, const Statement& st) {
    if (proc_.empty()) {
        proc_ = st.name;
        proc_line_ = n;
        proc_column_ = st.name_column + 1;
    } else {
        entries_.push_back({n, st.name_column, st.name});
    }
    Statement label = st;
    label.kind = StatementKind::label;
    place_code(n, label);
    auto it = symbols_.find(st.name);
    if (it != symbols_.end() && it->second.line == n) it->second.proc = true;
    if (!st.proc_has_colon) results_[size_t(n - 1)].address.reset();  // no label for the loader
}

// The loader writes an address word (aligned to 4) before each definition's bytes.
void Assembler::emit_definition(uint32_t bytes) {
    emit_offset_ = (emit_offset_ & ~3u) + 8 + bytes;
}

void Assembler::place_definition(int n, Statement& st) {
    if (!before_code(n, st)) return;
    bool in_table = table_wants_entry_ != 0;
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
        uint32_t entry = table_entries_++ * table_entry_size;
        if (st.continues_table) table_wants_entry_ = n;
        if (st.is_id) {
            results_[size_t(n - 1)].address = entry;
            emit_definition(0);
            return define(n, st, Symbol{SymbolKind::id_entry, entry, n, std::nullopt});
        }
        symbol.entry = entry;
    }
    results_[size_t(n - 1)].address = data_address_;
    define(n, st, symbol);
    data_address_ += st.data_size();
    // An EXTERN line with an address field is read twice by the loader.
    for (int copies = st.is_extern ? 2 : 1; copies > 0; --copies) emit_definition(st.data_size());
    if (st.list_goes_on) {
        list_open_line_ = n;
        open_definition_ = st.name;
    }
}

void Assembler::place_continuation(const Statement& st) {
    data_address_ += st.data_size();
    emit_offset_ += st.data_size();
    auto it = symbols_.find(open_definition_);
    if (it != symbols_.end() && it->second.line == list_open_line_) it->second.size += st.data_size();
    if (!st.list_goes_on) list_open_line_ = 0;
}

void Assembler::place_table(int n, const Statement& st) {
    if (!before_code(n, st)) return;
    define(n, st, Symbol{SymbolKind::table, 0, n, std::nullopt});
    table_wants_entry_ = n;
}

void Assembler::place_code(int n, const Statement& st) {
    if (!code_started_) {
        code_started_ = true;
        emit_offset_ = (emit_offset_ & ~3u) + 4;  // the loader's start rule
    }
    results_[size_t(n - 1)].address = code_address_;
    if (st.kind == StatementKind::label) define(n, st, Symbol{SymbolKind::label, code_address_, n, std::nullopt});
    if (st.instruction) {
        instructions_.push_back(CodeLine{n, *st.instruction});
        instruction_starts_.push_back(code_address_);
        code_address_ += st.instruction->size();
        emit_offset_ += st.instruction->size();
    }
}

} // namespace zintu::assembler::pass
