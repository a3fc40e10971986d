#pragma once
// The script assembler: source text in, a listing in the compiler's layout out, ready
// for the debugger's loader. Two passes: the first parses every line and places
// labels, data and TABLE entries; the second resolves names and builds the words.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zintu::assembler {

struct Diagnostic {
    int line = 0;    // from 1
    int column = 0;  // from 1
    std::string message;
};

struct Assembly {
    std::string listing;  // empty when there are errors
    std::vector<Diagnostic> errors;
};

Assembly assemble(std::string_view source);

// The tool's work: assembles the file `source` into `listing`, which is written only
// when there is no error (through a temporary file, so an old listing stays whole).
// Errors go to `err` as "SOURCE:LINE:COLUMN: error: ..."; returns 0 or 1.
int assemble_file(const std::string& source, const std::string& listing, std::FILE* err);

} // namespace zintu::assembler
