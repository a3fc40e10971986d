// The instructions: each mnemonic's operands, phases and conditions, and the bits of
// word 1 their syntax fixes.
#include "asm/line_parser_class.h"

namespace zintu::assembler::parse {

namespace {

// Bits of word 1 that the syntax fixes.
constexpr uint32_t when_bit = 0x08000000;       // block move: wait for the phase
constexpr uint32_t indirect_bit = 0x20000000;   // block move: the address is a pointer
constexpr uint32_t table_bit = 0x10000000;      // block move: table-indirect
// The top two bits of word 1 give the instruction class: 00 block move, 01 I/O, 10 transfer
// control, 11 memory move. The same lower bit can therefore mean different things, as 0x08000000
// is when_bit in a block move but part of the opcode in the I/O class.
constexpr uint32_t io_class = 0x40000000;
constexpr uint32_t io_relative_bit = 0x04000000;
constexpr uint32_t io_table_bit = 0x02000000;
constexpr uint32_t io_atn_bit = 0x01000000;
constexpr uint32_t transfer_class = 0x80000000;
constexpr uint32_t jump_relative_bit = 0x00800000;
constexpr uint32_t if_true_bit = 0x00080000;
constexpr uint32_t compare_data_bit = 0x00040000;
constexpr uint32_t compare_phase_bit = 0x00020000;
constexpr uint32_t wait_phase_bit = 0x00010000;
constexpr uint32_t memory_move_word = 0xC0000000;

// The opcode goes into bits 27 to 29 below the class: io_opcode(2) is 0x50000000 and
// transfer_opcode(3) is 0x98000000. An opcode above 7 would run into the class bits.
uint32_t io_opcode(uint32_t opcode) { return io_class | opcode << 27; }
uint32_t transfer_opcode(uint32_t opcode) { return transfer_class | opcode << 27; }
uint32_t phase_bits(uint8_t phase) { return uint32_t(phase) << 24; }

} // namespace

// Reads the phase that must come next and takes it only when it is known. On failure the error is
// already set, so callers just skip their phase bits.
std::optional<uint8_t> Parser::phase_after(std::string_view mnemonic) {
    // A copy, not a reference: after fail() the scanner's current token is an end, yet the word is
    // still needed for blame_word().
    Token t = s_.peek();
    if (t.kind == Token::end) {
        fail_missing(std::string(mnemonic) + " needs a phase");
        return std::nullopt;
    }
    std::optional<uint8_t> phase = t.kind == Token::word ? phase_code(t.text) : std::nullopt;
    if (!phase) {
        std::string nearest = t.kind == Token::word ? nearest_words(t.text, WordKind::phase) : "";
        if (!nearest.empty()) s_.fail(t.column, "unknown phase " + LineScanner::describe(t) + ": did you mean " + nearest + "?");
        else s_.fail(t.column, "unknown phase " + LineScanner::describe(t) +
                                   " (DATA_OUT, DATA_IN, CMD, STATUS, MSG_OUT or MSG_IN)");
        // This must follow fail(), since blame_word() adds to an error that exists. A word can
        // stand here only if no earlier error was found, so the blame lands on the phase error
        // just made.
        if (t.kind == Token::word) s_.blame_word(t.text, "a phase");
        return std::nullopt;
    }
    s_.next();
    return phase;
}

// ", WHEN phase" of a block move.
void Parser::block_phase(Instruction& in) {
    if (!s_.take(',')) return fail_missing("a block move needs ', WHEN phase'");
    if (s_.at_word("IF")) return s_.fail(s_.peek().column, "a block move waits for its phase: write WHEN, not IF");
    if (!s_.take_word("WHEN")) return fail_here("expected WHEN and a phase");
    // The caller has already set when_bit, so only the phase is added: a table move with phase
    // code 7 becomes 0x18000000 | 0x07000000 = 0x1F000000.
    if (auto phase = phase_after("WHEN")) in.word1 |= phase_bits(*phase);
    expect_end();
}

// label | number | REL(label), for jumps, calls and alternative addresses.
void Parser::target(Instruction& in, std::string_view what) {
    if (s_.peek().kind == Token::end) return fail_missing(std::string(in.mnemonic) + " needs " + std::string(what));
    if (s_.at_word("REL")) {
        Token rel = s_.next();
        if (!s_.at('(')) {  // a label of that name
            Expr e;
            // The word REL is already consumed, so expression() can no longer read it. The name is
            // put together by hand and offsets() picks up any "+ n" behind it.
            e.set_name(rel.text);
            e.column = rel.column;
            in.target = offsets(e);
            return;
        }
        s_.next();
        // Offsets belong inside the parentheses, as in REL(x + 8). The bit for relative addressing
        // differs between I/O and transfer instructions, so only the flag is set here and the
        // caller sets its own bit.
        in.target = expression("a label");
        in.relative = true;
        expect(')', "')'");
        return;
    }
    in.target = expression(what);
}

// [, ] IF|WHEN [NOT] phase [AND data [MASK m]] | data [MASK m]
void Parser::condition(Instruction& in, bool comma_optional) {
    // Without a condition the instruction is unconditional: "true" is asked for and nothing is
    // compared, so a plain JUMP is 0x80080000. This path also runs after an earlier error, as the
    // scanner then gives ends.
    if (s_.peek().kind == Token::end) {
        in.word1 |= if_true_bit;
        return;
    }
    bool comma = s_.take(',');
    if (!comma && !comma_optional) return fail_here("expected ',' and a condition");
    if (s_.take_word("WHEN")) in.word1 |= wait_phase_bit;
    else if (!s_.take_word("IF")) return fail_here("expected IF or WHEN");
    // NOT is expressed by leaving if_true_bit clear. With phase code 7, "JUMP x, IF phase" gives
    // 0x870A0000 and "JUMP x, IF NOT phase" gives 0x87020000.
    if (!s_.take_word("NOT")) in.word1 |= if_true_bit;
    bool any = false;
    // Phase names are tried first, so a value that shares its name with a phase cannot be compared
    // as data here. A phase alone ends the condition; data may follow it only after AND.
    if (s_.peek().kind == Token::word && phase_code(s_.peek().text)) {
        in.word1 |= compare_phase_bit | phase_bits(*phase_code(s_.next().text));
        any = true;
        if (!s_.take_word("AND")) return expect_end();
    }
    if (s_.peek().kind == Token::end) return fail_here(any ? "expected a data value after AND" : "expected a phase or a data value");
    in.data = expression("a phase or a data value");
    in.compares_data = true;
    in.word1 |= compare_data_bit;
    // "x, AND MASK m" and "x AND MASK m" say what "x MASK m" says.
    bool comma_form = s_.take(',');
    // Once a comma is taken, AND becomes compulsory, so "x, MASK m" is refused while "x MASK m"
    // passes.
    if (comma_form || s_.at_word("AND")) {
        if (!s_.take_word("AND")) return fail_here("expected AND MASK after the data value");
        if (!s_.at_word("MASK")) return fail_here("expected MASK after AND");
    }
    if (s_.take_word("MASK")) {
        in.has_mask = true;
        in.mask = expression("a mask");
    }
    expect_end();
}

// Looks at the next word without taking it; a caller that gets a register must call next() itself.
// An empty result has two meanings, no register here or a failure over a wide register, and
// failed() tells them apart.
std::optional<RegisterByte> Parser::register_here() {
    Token t = s_.peek();
    if (t.kind != Token::word) return std::nullopt;
    auto r = register_byte(t.text);
    // A register move handles a single byte, so the bare name of a wide register is refused. With
    // a width of 4 the message offers the name with 0 to 3 appended.
    if (r && r->wide_without_byte) {
        s_.fail(t.column, "name one byte of " + std::string(t.text) + ": " + std::string(t.text) + "0 to " +
                              std::string(t.text) + std::to_string(r->width - 1));
        return std::nullopt;
    }
    return r;
}

// A word that stands before an operator where a register move's source would.
bool Parser::fail_unknown_source_register(const Expr& first) {
    // Runs after expression() has taken the word and any "+ n" or "- n". Thus "FOO SHL 1 TO ..."
    // is reported as a bad register, while "FOO + 1 TO ..." passes as a value because TO comes
    // next.
    if (first.name_at == nullptr || s_.at(',') || s_.at_word("TO") || s_.peek().kind == Token::end) return false;
    if (s_.peek().kind == Token::number || !move_operator(s_.peek().text)) return false;
    s_.fail(first.column, not_a_register(first.name()));
    return true;
}

// Takes TO and one register. On failure it returns a default RegisterByte, which cannot be told
// from a real one; the scanner's error is the only sign.
RegisterByte Parser::destination_register() {
    if (!s_.take_word("TO")) {
        fail_here("expected TO and a register");
        return {};
    }
    auto r = register_here();
    if (!r) {
        // register_here() may already have failed over a wide register. In that case the token has
        // become an end and there is no word left to blame.
        if (!s_.failed()) {
            Token t = s_.peek();
            if (t.kind == Token::word) {
                s_.fail(t.column, not_a_register(t.text));
                s_.blame_word(t.text, "a register");
            } else {
                fail_here("expected a register after TO");
            }
        }
        return {};
    }
    s_.next();
    return *r;
}

// MOVE data TO reg | MOVE reg [op [data]] TO reg
void Parser::register_move(Instruction& in, std::optional<RegisterByte> source) {
    in.form = Form::register_move;
    uint8_t op = 0;
    if (!source) {
        in.has_data = true;
        in.data = expression("a value or a register");
    } else if (s_.at_word("TO")) {
        op = 2;  // a plain copy is "or 0", which the chip's data operator cannot express
    } else {
        Token t = s_.peek();
        auto o = move_operator(t.text);
        if (!o) return fail_here("expected TO or an operator (SHL, SHR, OR |, XOR ^, AND &, ADD +, ADDC)");
        s_.next();
        op = o->code;
        if (o->takes_data) {
            in.has_data = true;
            in.data = expression("a value");
        }
    }
    // Kept before the destination is read, so that the error about two registers can still point
    // at TO.
    int to_column = s_.peek().column;
    RegisterByte dest = destination_register();
    // Stops here so that the default offset of a failed destination does not choose an opcode.
    if (s_.failed()) return;
    uint32_t opcode;
    uint8_t reg;
    // The order matters: equal offsets are tested first, so SFBR to SFBR uses opcode 7 and not 5.
    // Otherwise one side must be SFBR, and the other one supplies the register number.
    if (!source || source->offset == dest.offset) opcode = 7, reg = dest.offset;  // register := register op data
    else if (source->offset == sfbr_offset) opcode = 5, reg = dest.offset;        // register := SFBR op data
    else if (dest.offset == sfbr_offset) opcode = 6, reg = source->offset;        // SFBR := register op data
    else return s_.fail(to_column, "a register move between two registers goes through SFBR");
    // The operator goes into the bits from 24 up and the low seven bits of the register offset
    // into 16 to 22. Copying SFBR to offset 0x34 uses opcode 5 and op 2, which gives 0x6A340000.
    in.word1 = io_opcode(opcode) | uint32_t(op) << 24 | uint32_t(reg & 0x7F) << 16;
    expect_end("MOVE");
}

// MOVE covers five forms, told apart by what comes next: MEMORY, FROM, a register, or else an
// expression. The keywords must be tried first, because expression() accepts any word as a name.
void Parser::move(Instruction& in) {
    if (s_.take_word("MEMORY")) {
        in.form = Form::memory_move;
        in.word1 = memory_move_word;
        in.count = expression("a byte count");
        if (expect(',', "',' and the source address")) in.operand = address_operand("MOVE MEMORY");
        if (expect(',', "',' and the destination address")) in.destination = address_operand("MOVE MEMORY");
        return expect_end("MOVE MEMORY");
    }
    if (s_.take_word("FROM")) {
        in.form = Form::table_move;
        in.word1 = table_bit | when_bit;
        in.operand = expression("a TABLE entry");
        return block_phase(in);
    }
    if (auto r = register_here()) {
        s_.next();
        return register_move(in, r);
    }
    // Separates a wide register without its byte number, which has already failed, from a word
    // that is no register at all and may still be a count or a value.
    if (s_.failed()) return;
    if (s_.peek().kind == Token::end) return fail_missing("MOVE needs a count and an address, or a value and TO");
    // Whether this is a byte count or a value is known only from what follows: TO makes it a
    // register move, ',' a block move.
    Expr first = expression("a byte count or a value");
    if (fail_unknown_source_register(first)) return;
    if (s_.at_word("TO")) {
        in.form = Form::register_move;
        in.has_data = true;
        in.data = first;
        RegisterByte dest = destination_register();
        // The operator bits stay 0 for loading a value, so a move to offset 0x34 gives 0x78340000.
        in.word1 = io_opcode(7) | uint32_t(dest.offset & 0x7F) << 16;
        return expect_end("MOVE");
    }
    if (!s_.take(',')) return fail_here("expected ',' and an address, or TO and a register");
    // Catches "MOVE address, WHEN phase", where the address was taken for the count. Without this
    // check WHEN would be read as the name of an address.
    if (s_.at_word("WHEN") || s_.at_word("IF"))
        return s_.fail(first.column, "a block move needs its byte count: MOVE count, address, WHEN phase");
    in.form = Form::block_move;
    in.word1 = when_bit;
    in.count = first;
    if (s_.at_word("PTR")) {
        // The listing's reader passes over "PTR" and exactly one blank.
        Token ptr = s_.next();
        // Token columns count from 0 and index line_ directly, so column + 3 is the character
        // right after PTR. The raw line is needed because tokens do not show what separated them;
        // a tab or the end of the line is refused as well.
        size_t after = size_t(ptr.column) + 3;
        if (after >= line_.size() || line_[after] != ' ') return s_.fail(ptr.column, "PTR must be followed by a blank");
        in.word1 |= indirect_bit;
    }
    in.operand = address_operand("MOVE");
    block_phase(in);
}

// Refuses PTR by name, since expression() would otherwise take it for a symbol. A block move
// consumes its own PTR beforehand, so there this catches a second one.
Expr Parser::address_operand(std::string_view mnemonic) {
    if (s_.at_word("PTR")) {
        s_.fail(s_.peek().column, std::string(mnemonic) + " takes no PTR");
        return {};
    }
    if (s_.peek().kind == Token::end) {
        fail_missing(std::string(mnemonic) + " needs an address");
        return {};
    }
    return expression("an address");
}

// SELECT [ATN] id, alt; the target's RESELECT id, alt has the same words, without ATN.
void Parser::select(Instruction& in) {
    in.word1 = io_opcode(0);
    // The exact comparison works because instruction() has already replaced the source's spelling
    // with capitals. After RESELECT the word ATN is not taken here and gets read as the ID.
    if (in.mnemonic == "SELECT" && s_.take_word("ATN")) in.word1 |= io_atn_bit;
    if (s_.take_word("FROM")) {
        in.form = Form::select_table;
        in.word1 |= io_table_bit;
        in.operand = expression("an ID entry of a TABLE");
    } else {
        in.form = Form::select;
        if (s_.peek().kind == Token::end)
            return fail_missing(std::string(in.mnemonic) + " needs a SCSI ID or FROM and an ID entry");
        in.operand = expression("a SCSI ID");
    }
    if (!s_.take(',')) return fail_missing(std::string(in.mnemonic) + " needs ',' and an alternative address");
    target(in, "an alternative address");
    // The bits add up independently: SELECT ATN FROM entry, REL(x) gives 0x47000000.
    if (in.relative) in.word1 |= io_relative_bit;
    expect_end(in.mnemonic);
}

// Takes one or more signals joined by AND and ORs their bits together, so naming a signal twice
// changes nothing.
void Parser::set_clear(Instruction& in, bool set) {
    in.form = Form::set_clear;
    in.word1 = io_opcode(set ? 3 : 4);
    do {
        Token t = s_.peek();
        auto bit = t.kind == Token::word ? signal_bit(t.text) : std::nullopt;
        if (!bit) return fail_missing(std::string(in.mnemonic) + " needs ATN, ACK or TARGET");
        s_.next();
        in.word1 |= *bit;
    } while (s_.take_word("AND"));
    expect_end(in.mnemonic);
}

// Expects the mnemonic to be consumed already and the scanner to stand on the first operand.
// Matching ignores case, and recognised mnemonics are stored in capitals for messages and later
// comparisons.
void Parser::instruction(const Token& mnemonic, Instruction& in) {
    in.column = mnemonic.column;
    in.mnemonic = mnemonic.text;
    std::string_view m = mnemonic.text;
    if (same_word(m, "MOVE")) {
        in.mnemonic = "MOVE";
        move(in);
    } else if (same_word(m, "SELECT") || same_word(m, "RESELECT")) {
        in.mnemonic = same_word(m, "SELECT") ? "SELECT" : "RESELECT";
        select(in);
    } else if (same_word(m, "DISCONNECT")) {
        in.mnemonic = "DISCONNECT";
        in.form = Form::wait_disconnect;
        in.word1 = io_opcode(1);
        expect_end("DISCONNECT");
    } else if (same_word(m, "NOP")) {
        in.mnemonic = "NOP";
        in.form = Form::nop;
        in.word1 = transfer_class;  // a jump whose condition never holds
        expect_end("NOP");
    } else if (same_word(m, "WAIT")) {
        if (s_.take_word("DISCONNECT")) {
            in.form = Form::wait_disconnect;
            // WAIT DISCONNECT and plain DISCONNECT are one instruction with the same form and
            // word, 0x48000000.
            in.word1 = io_opcode(1);
            expect_end("WAIT DISCONNECT");
        } else if (s_.take_word("RESELECT")) {
            in.form = Form::wait_reselect;
            in.mnemonic = "WAIT RESELECT";
            in.word1 = io_opcode(2);
            target(in, "an alternative address");
            if (in.relative) in.word1 |= io_relative_bit;
            expect_end(in.mnemonic);
        } else {
            fail_here("expected DISCONNECT or RESELECT after WAIT");
        }
    } else if (same_word(m, "SET") || same_word(m, "CLEAR")) {
        in.mnemonic = same_word(m, "SET") ? "SET" : "CLEAR";
        set_clear(in, same_word(m, "SET"));
    } else if (same_word(m, "JUMP") || same_word(m, "CALL")) {
        bool call = same_word(m, "CALL");
        in.mnemonic = call ? "CALL" : "JUMP";
        in.form = Form::jump_call;
        in.word1 = transfer_opcode(call ? 1 : 0);
        target(in, "a target");
        if (in.relative) in.word1 |= jump_relative_bit;
        // Safe to call even if target() failed: the scanner then gives an end, and condition()
        // returns without a new error.
        condition(in, false);
    } else if (same_word(m, "RETURN")) {
        in.mnemonic = "RETURN";
        in.form = Form::return_;
        in.word1 = transfer_opcode(2);
        condition(in, true);
    } else if (same_word(m, "INT")) {
        in.mnemonic = "INT";
        in.form = Form::interrupt;
        in.word1 = transfer_opcode(3);
        // Tested before expression() so that "INT" and "INT, IF ..." both say that the vector is
        // missing, not that a symbol was unexpected.
        if (s_.peek().kind == Token::end || s_.at(',')) fail_missing("INT needs a vector");
        else in.operand = expression("a vector");
        condition(in, false);
    } else {
        // Lets the caller tell an unknown mnemonic from a known one with bad operands; run()
        // copies it into the statement.
        unknown_ = true;
        std::string nearest = nearest_words(m, WordKind::mnemonic);
        if (!nearest.empty()) s_.fail(mnemonic.column, "unknown instruction " + quoted(m) + ": did you mean " + nearest + "?");
        else s_.fail(mnemonic.column, "unknown instruction " + quoted(m) +
                                          ": expected an instruction, a directive, 'name:' or 'name = ...'");
    }
}

} // namespace zintu::assembler::parse
