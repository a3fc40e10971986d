// Statements, directives, definitions and expressions; a line inside an open brace
// list is its continuation.
#include "asm/line_parser.h"

#include "asm/line_parser_class.h"

namespace zintu::assembler {

namespace parse {

// The statement may be partly filled when an error comes back, since methods store what they have
// read before they check the rest.
std::optional<LineError> Parser::run(bool inside_brace_list, Statement& st) {
    if (inside_brace_list) continuation(st);
    else statement(st);
    st.unknown = unknown_;
    return s_.error();
}

// Fails at the current token unless it is the expected symbol.
bool Parser::expect(char symbol, std::string_view what) {
    if (s_.take(symbol)) return true;
    fail_here(std::string("expected ").append(what));
    return false;
}

// A missing part: said at the end of the line without "found ...".
void Parser::fail_missing(std::string_view what) {
    // At a bare end of line the message names just what is missing. If a comment ends the line, or
    // another token stands there, fail_here() also says what was found.
    if (s_.peek().kind == Token::end && !s_.peek().comment) s_.fail(s_.peek().column, std::string(what));
    else fail_here(what);
}

void Parser::fail_here(std::string_view what) {
    const Token& t = s_.peek();
    s_.fail(t.column, std::string(what) + ", found " + LineScanner::describe(t));
}

// Accepts an end whether or not a comment follows. Callers that pass a mnemonic get a clearer
// message for a trailing ", WHEN" or ", IF"; the comma is consumed for that test, so for anything
// else the error points at the token after it.
void Parser::expect_end(std::string_view mnemonic) {
    if (s_.peek().kind == Token::end) return;
    if (!mnemonic.empty() && s_.at(',')) {
        s_.next();
        if (s_.at_word("WHEN") || s_.at_word("IF")) {
            s_.fail(s_.peek().column, std::string(mnemonic) + " cannot take a phase or condition");
            return;
        }
    }
    fail_here("expected the end of the line");
}

// An empty line or one with just a comment leaves the statement as it was constructed. Otherwise
// the first word is consumed before its role is known, since the token after it decides.
void Parser::statement(Statement& st) {
    Token first = s_.peek();
    if (first.kind == Token::end) return;
    if (first.kind != Token::word) {
        fail_here("expected an instruction, a directive, a label or a definition");
        return;
    }
    s_.next();
    // A name followed by ':' or '=' is a label or a definition, whatever word it spells.
    if (s_.take(':')) {
        set_name(st, first);
        st.kind = StatementKind::label;
        Token mnemonic = s_.peek();
        // A label may stand alone. With an instruction behind it the kind stays label and the
        // instruction is filled in too, so a reader of the statement must look at both.
        if (mnemonic.kind == Token::end) return;
        if (mnemonic.kind != Token::word) return fail_here("expected an instruction");
        s_.next();
        // Directives are not looked for after a label: "x: ENTRY y" ends as an unknown
        // instruction.
        instruction(mnemonic, st.instruction.emplace());
        return;
    }
    if (s_.take('=')) {
        set_name(st, first);
        return definition(st);
    }
    std::string_view w = first.text;
    if (same_word(w, "ABSOLUTE")) return absolute(st);
    if (same_word(w, "EXTERN") || same_word(w, "EXTERNAL")) return external(st);
    if (same_word(w, "TABLE")) {
        if (!named(st, "the name of the TABLE")) return;
        st.kind = StatementKind::table;
        return expect_end();
    }
    if (same_word(w, "ARCH")) return arch(st);
    if (same_word(w, "ENTRY")) {
        if (!named(st, "the label ENTRY exports")) return;
        st.kind = StatementKind::entry;
        return expect_end();
    }
    if (same_word(w, "PROC")) {
        if (!named(st, "the name of the PROC")) return;
        st.kind = StatementKind::proc;
        st.proc_has_colon = s_.take(':');
        return expect_end();
    }
    // Any word that is no directive is tried as a mnemonic, so misspelt directives are reported by
    // instruction() as well.
    st.kind = StatementKind::instruction;
    instruction(first, st.instruction.emplace());
}

// The name a directive declares; false (and an error) when none follows.
bool Parser::named(Statement& st, std::string_view what) {
    Token name = s_.peek();
    if (name.kind != Token::word) {
        fail_missing(std::string("expected ").append(what));
        return false;
    }
    s_.next();
    set_name(st, name);
    return true;
}

// EXTERN name = {...}: a cell of the script's own; EXTERN name: a value the host supplies.
void Parser::external(Statement& st) {
    // Set before the name is read and kept in both forms; with '=' the kind becomes definition,
    // and this flag alone marks it as EXTERN.
    st.is_extern = true;
    if (!named(st, "the name of the EXTERN symbol")) return;
    if (s_.take('=')) return definition(st);
    if (s_.peek().kind != Token::end) return fail_here("expected '= {...}' or the end of the line after the EXTERN name");
    st.kind = StatementKind::external;
}

// Takes a plain number, not an expression, and stores it without checking which values make sense.
void Parser::arch(Statement& st) {
    Token n = s_.peek();
    if (n.kind != Token::number) return fail_missing("ARCH needs a number");
    s_.next();
    st.kind = StatementKind::arch;
    st.arch = n.value;
    expect_end();
}

void Parser::set_name(Statement& st, const Token& t) {
    st.name = t.text;
    st.name_column = t.column;
}

void Parser::absolute(Statement& st) {
    if (!named(st, "the name of the ABSOLUTE value")) return;
    st.kind = StatementKind::absolute;
    if (!expect('=', "'='")) return;
    st.value = expression("a value");
    expect_end();
}

// name = {b, ...} | N{b} | ID{a, b, c, d}, then ", \" in a table.
void Parser::definition(Statement& st) {
    st.kind = StatementKind::definition;
    if (s_.at_word("ID")) {
        // at_word() ignores case, so "id" gets this far and is refused with its own message
        // instead of a complaint about a missing brace.
        if (s_.peek().text != "ID") return s_.fail(s_.peek().column, "write ID in capitals");
        s_.next();
        return identifier(st);
    }
    if (s_.peek().kind == Token::number) {
        Token count = s_.next();
        // Zero would define nothing, and the upper limit is 0xFFFF; both are refused before the
        // brace is read.
        if (count.value == 0 || count.value > 0xFFFF)
            return s_.fail(count.column, "repeat count " + std::to_string(count.value) + " is out of range (1 to 65535)");
        st.repeat = count.value;
        if (!expect('{', "'{' after the repeat count")) return;
        // The value is stored once and the count separately: 3{0x20} gives bytes {0x20} and repeat
        // 3, so the size of the cell is not bytes.size().
        st.bytes.push_back(byte_value());
        if (s_.at(',')) return s_.fail(s_.peek().column, "a repeat count takes one value: N{value}");
        if (!expect('}', "'}'")) return;
        return after_list(st);
    }
    if (!expect('{', "'{', a repeat count or ID{")) return;
    list(st);
}

// Unlike a plain brace list, an ID must be closed on its own line: a comma at the end leads to the
// error about a missing byte value.
void Parser::identifier(Statement& st) {
    st.is_id = true;
    if (!expect('{', "'{' after ID")) return;
    for (int i = 0; i < 4 && !s_.failed(); ++i) {
        if (i > 0 && !expect(',', "',': ID{} takes four values")) return;
        // The first value ends up in the highest byte: ID{1, 2, 3, 4} gives 0x01020304.
        st.id_word = st.id_word << 8 | byte_value();
    }
    if (!expect('}', "'}': ID{} takes four values")) return;
    after_list(st);
}

// Byte values separated by ',' up to '}', or to a ',' that ends the line.
void Parser::list(Statement& st) {
    for (;;) {
        st.bytes.push_back(byte_value());
        if (s_.failed()) return;
        if (s_.take('}')) return after_list(st);
        if (!expect(',', "',' or '}'")) return;
        if (s_.peek().kind == Token::end) {
            if (s_.peek().comment)
                return s_.fail(s_.peek().column, "no comment may follow a brace list that goes on to the next line");
            // Tells the caller to pass inside_brace_list for the next line; the parser itself
            // remembers nothing between lines.
            st.list_goes_on = true;
            return;
        }
    }
}

// Collects the values of this line alone, and joining them to the earlier ones is left to the
// caller. A blank or comment line inside an open list is an error.
void Parser::continuation(Statement& st) {
    st.kind = StatementKind::continuation;
    if (s_.peek().kind == Token::end) return fail_here("the brace list goes on: expected a byte value");
    list(st);
}

void Parser::after_list(Statement& st) {
    if (s_.at(',')) {
        s_.next();
        // Recorded before the backslash is checked, so it holds the column of whatever follows the
        // comma.
        st.continue_column = s_.peek().column;
        if (!expect('\\', "'\\' to continue the TABLE")) return;
        st.continues_table = true;
    }
    expect_end();
}

// Returns 0 when no number stands here and the low eight bits of one that is too large. Both come
// with an error, so the result counts only if the scanner has not failed.
uint8_t Parser::byte_value() {
    Token t = s_.peek();
    if (t.kind != Token::number) {
        fail_here("expected a byte value (a number)");
        return 0;
    }
    s_.next();
    // Refused whatever the value, even one that fits a byte. expression() does not look at this
    // flag, so operands may be written with 0X.
    if (t.upper_hex) s_.fail(t.column, "write 0x in a byte list: the loader reads " + std::string(t.text) + " as 0");
    else if (t.value > 0xFF) s_.fail(t.column, "value " + std::string(t.text) + " is out of range (0 to 255)");
    return uint8_t(t.value);
}

// A name or a number, then any number of "+ number" and "- number".
Expr Parser::expression(std::string_view what) {
    Expr e;
    Token t = s_.peek();
    e.column = t.column;
    if (t.kind == Token::word) {
        e.set_name(t.text);  // a word of the language is found out when it is resolved
    } else if (t.kind == Token::number) {
        e.offset = t.value;
    } else {
        fail_here(std::string("expected ").append(what));
        return e;
    }
    s_.next();
    return offsets(e);
}

// Adds to what e already holds: "x + 8 - 4" leaves the name x with offset 4. The sum is built from
// 64-bit terms, so subtracting a large 32-bit number goes negative instead of wrapping.
Expr Parser::offsets(Expr e) {
    while (s_.at('+') || s_.at('-')) {
        bool minus = s_.next().text[0] == '-';
        Token n = s_.peek();
        if (n.kind != Token::number) {
            fail_here("expected a number after '" + std::string(minus ? "-" : "+") + "'");
            return e;
        }
        s_.next();
        e.offset += minus ? -int64_t(n.value) : int64_t(n.value);
    }
    return e;
}

} // namespace parse

// Each call builds its own Parser, so the only thing carried from line to line is the flag the
// caller passes.
std::optional<LineError> parse_line(std::string_view line, bool inside_brace_list, Statement& statement) {
    return parse::Parser(line).run(inside_brace_list, statement);
}

} // namespace zintu::assembler
