/*
 * Reads a line by recursive descent, with the scanner's current token as the only position. run()
 * chooses statement() or continuation(), which call the narrower methods and fill the caller's
 * Statement on the way. Errors stay in the shared scanner, which keeps the first and then gives
 * only ends, so methods may carry on without checking; run() hands the error back last.
 */
#pragma once
// The parser of one source line, shared by its two files: line_parser.cpp reads
// statements, directives, definitions and expressions; instruction_parser.cpp reads
// the instructions and their operands.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "asm/line_scanner.h"
#include "asm/script_words.h"
#include "asm/statement.h"

namespace zintu::assembler::parse {

class Parser {
public:
    // Both members view the caller's text, which must outlive the parser.
    explicit Parser(std::string_view line) : line_(line), s_(line) {}
    std::optional<LineError> run(bool inside_brace_list, Statement& st);

private:
    bool expect(char symbol, std::string_view what);
    void fail_missing(std::string_view what);
    void fail_here(std::string_view what);
    void expect_end(std::string_view mnemonic = {});
    void statement(Statement& st);
    bool named(Statement& st, std::string_view what);
    void external(Statement& st);
    void arch(Statement& st);
    static void set_name(Statement& st, const Token& t);
    void absolute(Statement& st);
    void definition(Statement& st);
    void identifier(Statement& st);
    void list(Statement& st);
    void continuation(Statement& st);
    void after_list(Statement& st);
    uint8_t byte_value();
    Expr expression(std::string_view what);
    Expr offsets(Expr e);

    // the instructions
    std::optional<uint8_t> phase_after(std::string_view mnemonic);
    void block_phase(Instruction& in);
    void target(Instruction& in, std::string_view what);
    void condition(Instruction& in, bool comma_optional);
    std::optional<RegisterByte> register_here();
    bool fail_unknown_source_register(const Expr& first);
    RegisterByte destination_register();
    void register_move(Instruction& in, std::optional<RegisterByte> source);
    void move(Instruction& in);
    Expr address_operand(std::string_view mnemonic);
    void select(Instruction& in);
    void set_clear(Instruction& in, bool set);
    void instruction(const Token& mnemonic, Instruction& in);

    // The raw text, for checks on spacing that tokens cannot answer.
    std::string_view line_;
    LineScanner s_;
    // Set when a mnemonic is not recognised.
    bool unknown_ = false;
};

} // namespace zintu::assembler::parse
