#include "asm/assembler.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "asm/line_parser.h"
#include "asm/line_scanner.h"
#include "asm/listing_format.h"
#include "asm/script_words.h"
#include "asm/statement.h"
#include "platform/dos.h"

namespace zintu::assembler {

namespace {

// What the listing's loader can take.
constexpr int max_source_lines = 1998;    // the loader stops at its 1999th line
constexpr uint32_t max_table_entries = 128;
constexpr uint32_t image_room = 0xFFFE;   // code area and text pool together
constexpr uint32_t end_of_scripts_room = 9 + 15;
constexpr uint32_t max_count = 0xFFFFFF;
constexpr uint32_t table_entry_size = 8;

enum class SymbolKind : uint8_t { label, data, id_entry, absolute, table };

struct Symbol {
    SymbolKind kind;
    int64_t value;  // code or data address, entry offset (ID), or the ABSOLUTE value
    int line;
    std::optional<uint32_t> entry;  // a data definition's TABLE entry offset
};

bool is_control_character(char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; }

// Without an early exit, so that the whole line is looked at in wide steps.
bool has_control_character(std::string_view line) {
    bool found = false;
    for (char c : line) found |= is_control_character(c);
    return found;
}

const char* kind_text(const Symbol& s) {
    switch (s.kind) {
    case SymbolKind::label: return "a label";
    case SymbolKind::data: return s.entry ? "a TABLE entry" : "data";
    case SymbolKind::id_entry: return "an ID entry";
    case SymbolKind::absolute: return "an ABSOLUTE value";
    case SymbolKind::table: return "a TABLE";
    }
    return "";
}

// Where a name is used, and so what it may be.
enum class Use : uint8_t { address, value, target, data_entry, id_entry };

struct LineResult {
    std::optional<uint32_t> address;
    uint32_t words[3] = {};
    int word_count = 0;
};

class Assembler {
public:
    explicit Assembler(std::string_view source) : source_size_(source.size()) { split_lines(source); }

    Assembly run() {
        place_all();
        encode_all();
        Assembly result;
        std::stable_sort(errors_.begin(), errors_.end(),
                         [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
        result.errors = std::move(errors_);
        if (result.errors.empty()) result.listing = listing();
        return result;
    }

private:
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

    void error(int line, int column, std::string message) {
        errors_.push_back(Diagnostic{line, column + 1, std::move(message)});
    }

    // ---- first pass: parse and place ----

    void place_all() {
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
        int words = st.instruction ? int(st.instruction->size() / 4) : 0;
        int room = longest_listing_line - text_column_after(words);
        if (int(line.size()) > room) {
            error(n, room, "line too long: a listing line has room for " + std::to_string(room) +
                               " characters of source here");
            return false;
        }
        return true;
    }

    void place_line(int n) {
        std::string_view line = lines_[size_t(n - 1)];
        Statement st;
        std::optional<LineError> parse_error = parse_line(line, list_open_line_ != 0, st);
        text_bytes_ += uint32_t(line.size()) + 1;
        if (!line_fits(n, line, st)) return;
        if (parse_error) {
            error(n, parse_error->column, parse_error->message);
            recover(n, line, st);
            return;
        }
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
        }
    }

    // After an error on a line: its name stays defined and an open brace list stays
    // open, so that the lines after it report only their own errors.
    void recover(int n, std::string_view line, Statement& st) {
        bool has_close = line.find('}') != std::string_view::npos;
        if (st.kind == StatementKind::continuation && has_close) list_open_line_ = 0;
        if (st.kind == StatementKind::definition && line.find('{') != std::string_view::npos && !has_close)
            list_open_line_ = n;
        bool table_entry = st.kind == StatementKind::definition && table_wants_entry_ != 0;
        if (table_entry) table_wants_entry_ = line.find('\\') != std::string_view::npos ? n : 0;
        if (!st.name.empty() && symbols_.find(st.name) == symbols_.end()) {
            SymbolKind kind = st.kind == StatementKind::label      ? SymbolKind::label
                              : st.kind == StatementKind::absolute ? SymbolKind::absolute
                              : st.kind == StatementKind::table    ? SymbolKind::table
                              : st.is_id                           ? SymbolKind::id_entry
                                                                   : SymbolKind::data;
            std::optional<uint32_t> entry;
            if (kind == SymbolKind::data && table_entry) entry = 0;
            symbols_.try_emplace(st.name, Symbol{kind, kind == SymbolKind::label ? code_address_ : 0, n, entry});
        }
        if (st.kind == StatementKind::label || st.kind == StatementKind::instruction) {
            code_started_ = true;
            if (st.instruction) code_address_ += st.instruction->size();
        }
        st = Statement{};
    }

    bool before_code(int n, const Statement& st) {
        if (!code_started_) return true;
        error(n, st.name_column, "declarations must come before the first instruction or label");
        return false;
    }

    void define(int n, const Statement& st, Symbol symbol) {
        if (is_reserved_word(st.name)) {
            error(n, st.name_column, quoted(st.name) + " is a reserved word and cannot be a name");
            return;
        }
        auto [it, added] = symbols_.try_emplace(st.name, symbol);
        if (!added)
            error(n, st.name_column,
                  quoted(st.name) + " is already defined on line " + std::to_string(it->second.line));
    }

    void place_absolute(int n, const Statement& st) {
        if (!before_code(n, st)) return;
        std::optional<int64_t> value = resolve(n, st.value, Use::value);
        if (value && (*value < 0 || *value > 0xFFFFFFFFll)) {
            error(n, st.value.column, "value " + std::to_string(*value) + " is out of range (0 to 4294967295)");
            value.reset();
        }
        define(n, st, Symbol{SymbolKind::absolute, value.value_or(0), n, std::nullopt});
    }

    // The loader writes an address word (aligned to 4) before each definition's bytes.
    void emit_definition(uint32_t bytes) {
        emit_offset_ = (emit_offset_ & ~3u) + 8 + bytes;
    }

    void place_definition(int n, Statement& st) {
        if (!before_code(n, st)) return;
        bool in_table = table_wants_entry_ != 0;
        table_wants_entry_ = 0;
        if (st.continues_table && !in_table)
            return error(n, st.continue_column, "', \\' continues a TABLE, but no TABLE is open here");
        if (st.is_id && !in_table) return error(n, st.name_column, "an ID{...} entry belongs in a TABLE");
        if (st.is_extern && st.list_goes_on) return error(n, st.name_column, "an EXTERN definition must fit on one line");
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
            results_[size_t(n - 1)].address = data_address_;
            define(n, st, Symbol{SymbolKind::data, data_address_, n, entry});
        } else {
            results_[size_t(n - 1)].address = data_address_;
            define(n, st, Symbol{SymbolKind::data, data_address_, n, std::nullopt});
        }
        data_address_ += st.data_size();
        // An EXTERN line with an address field is read twice by the loader.
        for (int copies = st.is_extern ? 2 : 1; copies > 0; --copies) emit_definition(st.data_size());
        if (st.list_goes_on) list_open_line_ = n;
    }

    void place_continuation(const Statement& st) {
        data_address_ += st.data_size();
        emit_offset_ += st.data_size();
        if (!st.list_goes_on) list_open_line_ = 0;
    }

    void place_table(int n, const Statement& st) {
        if (!before_code(n, st)) return;
        define(n, st, Symbol{SymbolKind::table, 0, n, std::nullopt});
        table_wants_entry_ = n;
    }

    void place_code(int n, const Statement& st) {
        if (!code_started_) {
            code_started_ = true;
            emit_offset_ = (emit_offset_ & ~3u) + 4;  // the loader's start rule
        }
        results_[size_t(n - 1)].address = code_address_;
        if (st.kind == StatementKind::label) define(n, st, Symbol{SymbolKind::label, code_address_, n, std::nullopt});
        if (st.instruction) {
            instructions_.push_back(CodeLine{n, *st.instruction});
            code_address_ += st.instruction->size();
            emit_offset_ += st.instruction->size();
        }
    }

    // ---- names ----

    std::optional<int64_t> resolve(int n, const Expr& e, Use use) {
        if (e.name_at == nullptr) return e.offset;
        auto it = symbols_.find(e.name());
        if (it == symbols_.end()) {
            if (is_reserved_word(e.name())) error(n, e.column, quoted(e.name()) + " is a word of the language, not a name");
            else error(n, e.column, quoted(e.name()) + " is not defined");
            return std::nullopt;
        }
        const Symbol& s = it->second;
        std::optional<int64_t> value;
        const char* needs = "";
        switch (use) {
        case Use::address:
            if (s.kind == SymbolKind::label || s.kind == SymbolKind::data || s.kind == SymbolKind::absolute) value = s.value;
            needs = "an address is data, a label, an ABSOLUTE value or a number";
            break;
        case Use::value:
            if (s.kind == SymbolKind::absolute) value = s.value;
            needs = "a value is a number or an ABSOLUTE value";
            break;
        case Use::target:
            if (s.kind == SymbolKind::label) value = s.value;
            needs = "a target is a label or a number";
            break;
        case Use::data_entry:
            if (s.kind == SymbolKind::data && s.entry) value = *s.entry;
            needs = "MOVE FROM takes a TABLE entry with a count and an address";
            break;
        case Use::id_entry:
            if (s.kind == SymbolKind::id_entry) value = s.value;
            needs = "SELECT FROM takes an ID{...} entry of a TABLE";
            break;
        }
        if (!value) {
            error(n, e.column, quoted(e.name()) + " is " + kind_text(s) + ": " + needs);
            return std::nullopt;
        }
        return *value + e.offset;
    }

    // The value of e within lo..hi, else an error; `what` names it in the message.
    std::optional<uint32_t> ranged(int n, const Expr& e, Use use, int64_t lo, int64_t hi, const std::string& what) {
        std::optional<int64_t> v = resolve(n, e, use);
        if (!v) return std::nullopt;
        if (*v < lo || *v > hi) {
            error(n, e.column, what + " " + std::to_string(*v) + " is out of range (" + std::to_string(lo) + " to " +
                                   std::to_string(hi) + ")");
            return std::nullopt;
        }
        return uint32_t(*v);
    }

    // Address words wrap modulo 2^32, as the loader's relocation does.
    uint32_t address_word(int n, const Expr& e) {
        return ranged(n, e, Use::address, -0x80000000ll, 0xFFFFFFFFll, "address").value_or(0);
    }

    uint32_t count_bits(int n, const Expr& e) { return ranged(n, e, Use::value, 1, max_count, "count").value_or(0); }

    uint32_t entry_bits(int n, const Expr& e, Use use) {
        return ranged(n, e, use, -0x800000ll, 0x7FFFFFll, "TABLE offset").value_or(0) & 0xFFFFFF;
    }

    uint32_t target_word(int n, const Instruction& in, uint32_t pc) {
        std::optional<int64_t> t = resolve(n, in.target, Use::target);
        if (!t) return 0;
        if (!in.relative) return uint32_t(*t);
        // The chip takes a relative address as a signed 24-bit distance from DSP.
        int64_t distance = *t - int64_t(pc + in.size());
        if (distance < -0x800000ll || distance > 0x7FFFFFll) {
            error(n, in.target.column, "REL() distance " + std::to_string(distance) + " is out of range (-8388608 to 8388607)");
            return 0;
        }
        return uint32_t(distance);
    }

    uint32_t compare_bits(int n, const Instruction& in) {
        if (!in.compares_data) return 0;
        uint32_t bits = ranged(n, in.data, Use::value, 0, 0xFF, "data value").value_or(0);
        if (in.has_mask) bits |= ranged(n, in.mask, Use::value, 0, 0xFF, "mask").value_or(0) << 8;
        return bits;
    }

    // ---- second pass: words ----

    void encode_all() {
        for (const CodeLine& c : instructions_) encode(c.line, c.instruction, results_[size_t(c.line - 1)]);
    }

    void encode(int n, const Instruction& in, LineResult& out) {
        uint32_t pc = out.address.value_or(0);
        uint32_t w1 = in.word1, w2 = 0, w3 = 0;
        switch (in.form) {
        case Form::block_move:
            w1 |= count_bits(n, in.count);
            w2 = address_word(n, in.operand);
            break;
        case Form::table_move: w2 = entry_bits(n, in.operand, Use::data_entry); break;
        case Form::memory_move:
            w1 |= count_bits(n, in.count);
            w2 = address_word(n, in.operand);
            w3 = address_word(n, in.destination);
            break;
        case Form::register_move:
            if (in.has_data) w1 |= ranged(n, in.data, Use::value, 0, 0xFF, "value").value_or(0) << 8;
            break;
        case Form::select:
            w1 |= (1u << ranged(n, in.operand, Use::value, 0, 7, "SCSI ID").value_or(0)) << 16;
            w2 = target_word(n, in, pc);
            break;
        case Form::select_table:
            w1 |= entry_bits(n, in.operand, Use::id_entry);
            // Without REL the loader would leave the alternative unrelocated.
            if (!in.relative) error(n, in.target.column, "SELECT FROM needs REL(label) for its alternative address");
            w2 = target_word(n, in, pc);
            break;
        case Form::wait_reselect: w2 = target_word(n, in, pc); break;
        case Form::wait_disconnect:
        case Form::set_clear: break;
        case Form::jump_call:
            w1 |= compare_bits(n, in);
            w2 = target_word(n, in, pc);
            break;
        case Form::return_: w1 |= compare_bits(n, in); break;
        case Form::interrupt:
            w1 |= compare_bits(n, in);
            w2 = ranged(n, in.operand, Use::value, 0, 0xFFFFFFFFll, "vector").value_or(0);
            break;
        }
        out.words[0] = w1;
        out.words[1] = w2;
        out.words[2] = w3;
        out.word_count = int(in.size() / 4);
    }

    std::string listing() const {
        std::string out;
        out.reserve(source_size_ + lines_.size() * (text_column_after(3) + 1) + 128);
        for (size_t i = 0; i < lines_.size(); ++i) {
            const LineResult& r = results_[i];
            append_listing_line(out, int(i) + 1, r.address, std::span<const uint32_t>(r.words, size_t(r.word_count)),
                                lines_[i]);
        }
        append_listing_trailer(out, 0, 0);
        return out;
    }

    size_t source_size_;
    std::vector<std::string_view> lines_;
    struct CodeLine {
        int line;
        Instruction instruction;
    };
    std::vector<CodeLine> instructions_;  // for the second pass
    std::vector<LineResult> results_;
    std::unordered_map<std::string_view, Symbol> symbols_;
    std::vector<Diagnostic> errors_;

    bool code_started_ = false;
    uint32_t code_address_ = 0;
    uint32_t data_address_ = 0;
    uint32_t table_entries_ = 0;
    int table_wants_entry_ = 0;  // the line after which a TABLE entry must come
    int list_open_line_ = 0;     // the line that opened a brace list still open
    uint32_t emit_offset_ = 0;   // the loader's emit_ptr, followed along
    uint32_t text_bytes_ = 0;    // the loader's text pool
};

// Far more than the longest source a listing can carry (1998 lines of 221 characters).
constexpr size_t largest_source = 4u << 20;

enum class Read { whole, unreadable, too_large };

// The whole of a regular file, up to largest_source.
Read read_whole_file(const std::string& name, std::string& text) {
    FileHandle file = open_for_reading(name);
    if (file == nullptr) return Read::unreadable;
    char block[1 << 16];
    for (size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;) {
        text.append(block, got);
        if (text.size() > largest_source) return Read::too_large;
    }
    return std::ferror(file.get()) == 0 ? Read::whole : Read::unreadable;
}

} // namespace

Assembly assemble(std::string_view source) { return Assembler(source).run(); }

int assemble_file(const std::string& source, const std::string& listing, std::FILE* err) {
    std::string text;
    switch (read_whole_file(source, text)) {
    case Read::whole: break;
    case Read::unreadable: std::fprintf(err, "%s: error: cannot read the file\n", source.c_str()); return 1;
    case Read::too_large:
        std::fprintf(err, "%s: error: the file is larger than any listing can hold (%zu MiB)\n", source.c_str(),
                     largest_source >> 20);
        return 1;
    }
    Assembly result = assemble(text);
    for (const Diagnostic& d : result.errors)
        std::fprintf(err, "%s:%d:%d: error: %s\n", source.c_str(), d.line, d.column, d.message.c_str());
    if (!result.errors.empty()) return 1;
    SafeFileWriter writer(listing);
    bool written = writer.is_open() &&
                   std::fwrite(result.listing.data(), 1, result.listing.size(), writer.file()) == result.listing.size() &&
                   writer.commit();
    if (!written) {
        std::fprintf(err, "%s: error: cannot write the listing%s\n", listing.c_str(),
                     writer.not_a_regular_file() ? ": not a regular file" : "");
        return 1;
    }
    return 0;
}

} // namespace zintu::assembler
