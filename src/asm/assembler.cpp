// The assembler's run: both passes, then the listing in the compiler's layout and the
// words a driver's build takes.
#include <algorithm>

#include "asm/assembler_passes.h"
#include "asm/line_scanner.h"
#include "asm/listing_format.h"

namespace zintu::assembler {

namespace pass {

// The words follow "NAME is" in a message. A data definition is named by whether it has a TABLE
// entry, since that decides if MOVE FROM can take it.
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

// Encoding needs the symbols and addresses of the first pass, and so does the export of ENTRY
// names. Members are moved into the result, so an Assembler is good for one run.
Assembly Assembler::run(bool with_script_words) {
    place_all();
    encode_all();
    export_entries();
    Assembly result;
    auto by_line = [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; };
    // Each pass adds its errors in its own order, so an early line's encoding error can follow a
    // later line's parsing error. The stable sort keeps the order of finding within a line.
    std::stable_sort(errors_.begin(), errors_.end(), by_line);
    std::stable_sort(warnings_.begin(), warnings_.end(), by_line);
    result.errors = std::move(errors_);
    result.warnings = std::move(warnings_);
    if (result.errors.empty()) {
        // The count comes from result because warnings_ has already been moved away.
        result.listing = listing(int(result.warnings.size()));
        if (with_script_words) result.script = script_words();
    }
    return result;
}

// The lines are views into the caller's text, not copies, so that text must outlive the Assembler.
// A final newline opens no further line: "a\r\nb\n" gives "a" and "b", and empty text gives no
// lines.
void Assembler::split_lines(std::string_view source) {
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

void Assembler::error(int line, int column, std::string message) {
    // Columns are counted from 0 inside the passes and from 1 in a Diagnostic, while lines already
    // count from 1.
    errors_.push_back(Diagnostic{line, column + 1, std::move(message)});
}

void Assembler::warning(int line, int column, std::string message) {
    warnings_.push_back(Diagnostic{line, column + 1, std::move(message)});
}

void Assembler::export_entries() {
    for (const EntryLine& e : entries_) {
        auto it = symbols_.find(e.name);
        if (it == symbols_.end()) {
            error(e.line, e.column, quoted(e.name) + " is not defined");
        } else if (it->second.kind != SymbolKind::label) {
            error(e.line, e.column, quoted(e.name) + " is " + kind_text(it->second) + ": ENTRY exports a label");
        } else if (std::none_of(exported_.begin(), exported_.end(), [&](const auto& x) { return x.name == e.name; })) {
            // A name already in exported_ is passed over without a message, so a repeated ENTRY
            // keeps the place of the first.
            exported_.push_back({std::string(e.name), uint32_t(it->second.value), e.line, e.column + 1});
        }
    }
}

std::string Assembler::listing(int warnings) const {
    std::string out;
    out.reserve(source_size_ + lines_.size() * (text_column_after(3) + 1) + 128);
    for (size_t i = 0; i < lines_.size(); ++i) {
        // Results and lines share one index, the line number less 1. A line without words gives an
        // empty span but is still listed, so listing numbers match the source.
        const LineResult& r = results_[i];
        append_listing_line(out, int(i) + 1, r.address, std::span<const uint32_t>(r.words, size_t(r.word_count)),
                            lines_[i]);
    }
    append_listing_trailer(out, 0, warnings, arch_);
    return out;
}

// Empties the lists it moves from, so it must follow export_entries and be called once.
ScriptWords Assembler::script_words() {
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
        // An offset into source_, which begins after any byte order mark, and so valid in the copy
        // in s.source too. In "A\r\nB" the second line has text_at 3 and text_size 1.
        in.text_at = size_t(text.data() - source_.data());
        in.text_size = text.size();
    }
    s.entries = std::move(exported_);
    s.absolutes = std::move(absolutes_);
    s.proc_line = proc_line_;
    s.proc_column = proc_column_;
    s.patches = std::move(patches_.lists);
    s.uses = std::move(uses_.lists);
    s.zero_counts = std::move(zero_counts_);
    s.relocations = std::move(relocations_);
    s.data_relocations = std::move(data_relocations_);
    return s;
}

} // namespace pass

// The Assembler and its views last only for this call. The result holds its own strings, so the
// caller may drop source afterwards.
Assembly assemble(std::string_view source, bool script_words) { return pass::Assembler(source).run(script_words); }

} // namespace zintu::assembler
