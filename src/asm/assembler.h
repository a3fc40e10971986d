#pragma once
// The script assembler: source text in, a listing in the compiler's layout out, ready
// for the debugger's loader. Two passes: the first parses every line and places
// labels, data and TABLE entries; the second resolves names and builds the words.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zintu::assembler {

struct Diagnostic {
    int line = 0;    // from 1
    int column = 0;  // from 1
    std::string message;
};

// What a driver's build takes from a script: its words, and where the host patches
// and relocates them. Word indexes count 32-bit words from the script's first.
struct ScriptWords {
    struct Instruction {
        int line = 0;
        uint32_t address = 0;  // byte offset from the script's start
        uint32_t words[3] = {};
        int word_count = 0;
        size_t text_at = 0, text_size = 0;  // the source line, in `source`
    };
    struct Named {
        std::string name;
        uint32_t value = 0;
        int line = 0, column = 0;  // where it is declared or exported, from 1
    };
    struct Patches {
        std::string symbol;  // an EXTERN name or an ABSOLUTE placeholder
        std::vector<uint32_t> words;
        bool external = false;  // an EXTERN name, else an ABSOLUTE value
        int line = 0;           // the symbol's declaration
    };
    std::optional<uint32_t> arch;
    std::string proc;  // the first PROC's name
    int proc_line = 0, proc_column = 0;
    std::vector<Instruction> instructions;
    std::vector<Named> entries;    // byte offsets of ENTRY labels (and of later PROCs)
    std::vector<Named> absolutes;  // in the order of their declarations
    std::vector<Patches> patches;  // in the order of the symbols' first use
    // Every word that uses an ABSOLUTE or EXTERN name, whatever its value: what a
    // driver patches by name. In the order of the symbols' first use.
    std::vector<Patches> uses;
    std::vector<uint32_t> zero_counts;       // block moves written with the count 0
    std::vector<uint32_t> relocations;       // words holding a script-relative code address
    std::vector<uint32_t> data_relocations;  // words holding an offset into the script's own data
    std::string source;  // the text the instructions' lines are in

    std::string_view text_of(const Instruction& in) const { return std::string_view(source).substr(in.text_at, in.text_size); }
};

struct Assembly {
    std::string listing;  // empty when there are errors
    std::vector<Diagnostic> errors;
    std::vector<Diagnostic> warnings;  // a listing is still written
    ScriptWords script;                // filled only when asked for, and without errors
};

// `script_words`: also fill Assembly::script, for a driver header or the word list.
Assembly assemble(std::string_view source, bool script_words = false);

enum class HeaderNames : uint8_t;  // driver_header.h

// What the tool writes, each only when there is no error (through a temporary file,
// so an old file stays whole). Empty names are not written; `words` prints the bare
// word list to `out`.
struct Outputs {
    std::string listing;
    std::string header;
    HeaderNames header_names{};  // Zintu's own unless asked for the driver names
    bool words = false;
};

// The tool's work: assembles the file `source` into the outputs. Diagnostics go to
// `err` as "SOURCE:LINE:COLUMN: error: ..." (or warning:), in line order, closed by
// "N errors, M warnings" when there is any; returns 0 or 1.
int assemble_file(const std::string& source, const Outputs& outputs, std::FILE* out, std::FILE* err);

} // namespace zintu::assembler
