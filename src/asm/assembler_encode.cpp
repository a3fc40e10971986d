// The second pass: names resolved, each field checked and built into its word, and the
// words the host patches or relocates noted.
#include <algorithm>

#include "asm/assembler_passes.h"
#include "asm/line_scanner.h"

namespace zintu::assembler::pass {

std::optional<Resolved> Assembler::resolve(int n, const Expr& e, Use use, WordKind slip) {
    if (e.name_at == nullptr) return Resolved{e.offset, nullptr, {}};
    auto it = symbols_.find(e.name());
    if (it == symbols_.end()) {
        std::string nearest = slip == WordKind::mnemonic ? "" : nearest_words(e.name(), slip);
        if (!nearest.empty() && slip == WordKind::register_byte) error(n, e.column, not_a_register(e.name()));
        else if (!nearest.empty()) error(n, e.column, quoted(e.name()) + " is not defined (did you mean " + nearest + "?)");
        else if (is_reserved_word(e.name())) error(n, e.column, quoted(e.name()) + " is a word of the language, not a name");
        else error(n, e.column, quoted(e.name()) + " is not defined");
        return std::nullopt;
    }
    const Symbol& s = it->second;
    UseRule rule = rule_of(use);
    std::optional<int64_t> value;
    switch (s.kind) {
    case SymbolKind::label: if (rule.label) value = s.value; break;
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
    return Resolved{*value + e.offset, &s, e.name()};
}

// The value of e within lo..hi, else an error; `what` names it in the message.
std::optional<Resolved> Assembler::ranged(int n, const Expr& e, Use use, int64_t lo, int64_t hi, std::string_view what,
                               WordKind slip) {
    std::optional<Resolved> r = resolve(n, e, use, slip);
    if (!r) return std::nullopt;
    if (r->value < lo || r->value > hi) {
        error(n, e.column, std::string(what) + " " + std::to_string(r->value) + " is out of range (" + std::to_string(lo) + " to " +
                               std::to_string(hi) + ")");
        return std::nullopt;
    }
    return r;
}

void PatchLists::add(const Symbol& s, std::string_view name, uint32_t word) {
    auto [it, added] = index.try_emplace(name, lists.size());
    if (added) lists.push_back({std::string(name), {}, s.kind == SymbolKind::external, s.line});
    std::vector<uint32_t>& words = lists[it->second].words;
    if (words.empty() || words.back() != word) words.push_back(word);  // words come in order
}

void Assembler::patch(const Resolved& r, uint32_t word) { patches_.add(*r.symbol, r.name, word); }

// Every use of an ABSOLUTE or EXTERN name is listed for a driver that patches by name;
// a placeholder's (an EXTERN name, an ABSOLUTE 0) is also the host's to patch, in any
// field, a move's address too.
void Assembler::note_use(const Resolved& r, uint32_t word) {
    if (r.symbol == nullptr) return;
    bool external = r.symbol->kind == SymbolKind::external;
    if (!external && r.symbol->kind != SymbolKind::absolute) return;
    uses_.add(*r.symbol, r.name, word);
    if (external || r.symbol->value == 0) patch(r, word);
}

// Address words wrap modulo 2^32, as the loader's relocation does.
uint32_t Assembler::address_word(int n, const Expr& e, uint32_t word, std::optional<uint32_t> moved) {
    std::optional<Resolved> r = ranged(n, e, Use::address, -0x80000000ll, 0xFFFFFFFFll, "address");
    if (!r) return 0;
    note_use(*r, word);
    if (r->symbol != nullptr) check_loader_resolves(n, e, *r->symbol);
    if (is(*r, SymbolKind::label)) relocations_.push_back(word);
    if (is(*r, SymbolKind::data)) {
        data_relocations_.push_back(word);
        check_within_definition(n, e, *r->symbol, moved);
    }
    return uint32_t(r->value);
}

// The loader finds the names of addresses among the lines before the code, by their text.
void Assembler::check_loader_resolves(int n, const Expr& e, const Symbol& s) {
    if (s.kind == SymbolKind::absolute && s.after_code)
        error(n, e.column, "the ABSOLUTE value " + quoted(e.name()) + " names an address here: declare it before the "
                           "first label or instruction, where the loader looks for it");
    if (s.kind == SymbolKind::external && !s.after_code && s.text_after_name)
        error(n, e.column, "the loader would take line " + std::to_string(s.line) + " as the place of " +
                               quoted(e.name()) + ": end that EXTERN line at the name");
}

void Assembler::check_within_definition(int n, const Expr& e, const Symbol& s, std::optional<uint32_t> moved) {
    if (!moved || s.entry) return;
    int64_t end = e.offset + int64_t(*moved);
    if (e.offset >= 0 && end <= int64_t(s.size)) return;
    warning(n, e.column, "a move of " + std::to_string(*moved) + " bytes at " + quoted(e.name()) +
                             (e.offset != 0 ? " + " + std::to_string(e.offset) : "") + " runs past its " +
                             std::to_string(s.size) + " bytes");
}

// A block move's count; 0 (written, an ABSOLUTE 0 or an EXTERN symbol) is the host's
// to patch, and the chip stops on such a move as it stands.
std::optional<uint32_t> Assembler::count_bits(int n, const Instruction& in, uint32_t word) {
    std::optional<Resolved> r = ranged(n, in.count, Use::value, 0, max_count, "count");
    if (!r) return std::nullopt;
    note_use(*r, word);
    if (r->value != 0) return uint32_t(r->value);
    if (r->symbol != nullptr) patch(*r, word);
    else zero_counts_.push_back(word);
    warning(n, in.count.column, "a block move of 0 bytes: the chip stops on it unless the host patches its count");
    return 0u;
}

uint32_t Assembler::entry_bits(int n, const Expr& e, Use use, uint32_t word) {
    std::optional<Resolved> r = ranged(n, e, use, -0x800000ll, 0x7FFFFFll, "TABLE offset");
    if (!r) return 0;
    note_use(*r, word);
    return uint32_t(r->value) & 0xFFFFFF;
}

uint32_t Assembler::value_bits(int n, const Expr& e, int64_t hi, std::string_view what, uint32_t word,
                    WordKind slip, int64_t lo) {
    std::optional<Resolved> r = ranged(n, e, Use::value, lo, hi, what, slip);
    if (!r) return 0;
    note_use(*r, word);
    return uint32_t(r->value);
}

// A number 0 to 7 is a target's ID; a name's value is the ID field itself, into
// which the host ORs the target's bit.
uint32_t Assembler::scsi_id_bits(int n, const Expr& e, uint32_t word) {
    if (e.name_at == nullptr) return (1u << value_bits(n, e, 7, "SCSI ID", word)) << 16;
    std::optional<Resolved> r = ranged(n, e, Use::scsi_id, 0, 0xFF, "SCSI ID field");
    if (!r) return 0;
    note_use(*r, word);
    patch(*r, word);
    return uint32_t(r->value) << 16;
}

uint32_t Assembler::target_word(int n, const Instruction& in, uint32_t pc, uint32_t word) {
    std::optional<Resolved> r = resolve(n, in.target, Use::target);
    if (!r) return 0;
    if (r->symbol != nullptr && r->symbol->kind != SymbolKind::label) {
        if (in.relative) {
            error(n, in.target.column, quoted(r->name) + " is " + kind_text(*r->symbol) + ": REL() takes a label");
            return 0;
        }
        note_use(*r, word);
        patch(*r, word);  // a fragment the host builds and patches in
        return uint32_t(r->value);
    }
    if (in.form == Form::jump_call) check_lands_on_instruction(n, in, r->value);
    if (!in.relative) {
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
void Assembler::check_lands_on_instruction(int n, const Instruction& in, int64_t t) {
    bool on_instruction = std::binary_search(instruction_starts_.begin(), instruction_starts_.end(), t);
    if (on_instruction || t == int64_t(code_address_)) return;
    warning(n, in.target.column, std::string(in.mnemonic) + " to " + std::to_string(t) +
                                     ", which is not the start of an instruction");
}

uint32_t Assembler::compare_bits(int n, const Instruction& in, uint32_t word) {
    if (!in.compares_data) return 0;
    uint32_t bits = value_bits(n, in.data, 0xFF, "data value", word, WordKind::phase);
    if (in.has_mask) bits |= value_bits(n, in.mask, 0xFF, "mask", word) << 8;
    return bits;
}

void Assembler::encode_all() {
    for (const CodeLine& c : instructions_) encode(c.line, c.instruction, results_[size_t(c.line - 1)]);
}

void Assembler::encode(int n, const Instruction& in, LineResult& out) {
    uint32_t pc = out.address.value_or(0);
    uint32_t first = pc / 4, second = first + 1, third = first + 2;  // word indexes
    uint32_t w1 = in.word1, w2 = 0, w3 = 0;
    switch (in.form) {
    case Form::block_move: {
        std::optional<uint32_t> count = count_bits(n, in, first);
        w1 |= count.value_or(0);
        bool indirect = (in.word1 & 0x20000000) != 0;
        w2 = address_word(n, in.operand, second, indirect ? std::nullopt : count);
        break;
    }
    case Form::table_move: w2 = entry_bits(n, in.operand, Use::data_entry, second); break;
    case Form::memory_move: {
        uint32_t count = value_bits(n, in.count, max_count, "count", first, WordKind::mnemonic, 1);
        w1 |= count;
        w2 = address_word(n, in.operand, second, count);
        w3 = address_word(n, in.destination, third, count);
        break;
    }
    case Form::register_move:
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
    out.words[0] = w1;
    out.words[1] = w2;
    out.words[2] = w3;
    out.word_count = int(in.size() / 4);
}

} // namespace zintu::assembler::pass
