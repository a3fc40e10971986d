#pragma once
// What a script expects of its run, written in the script itself as comment lines the
// batch runner reads, so that a folder of scripts is a test suite:
//
//   ; expect: int 0x10          the run ends on an interrupt instruction with vector 0x10
//   ; expect: end               the run ends by running off the script's end
//   ; expect: bytes ADDR=HEX    memory holds these bytes after the stop (may repeat)
//
// "expect" in any letter case; blanks around the words are free. The source's comments
// are carried into the listing, so the runner reads them there.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/memory_checks.h"

namespace zintu {

struct ScriptExpectations {
    std::optional<uint32_t> interrupt;
    bool end = false;
    std::vector<ExpectedBytes> bytes;
    std::vector<std::string> problems;  // "line N: ..." for each expect line not understood
};

// The expectation in the text after "expect:".
void read_expectation(const std::string& text, ScriptExpectations& into, std::string& problem);

// Every expect line of the listing file (found as the loader finds it); nothing when the
// file cannot be read, which the load then reports.
ScriptExpectations read_script_expectations(const std::string& listing_name);

} // namespace zintu
