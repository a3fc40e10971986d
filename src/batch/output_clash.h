#pragma once
// zintu-run's outputs (the JUnit report, the waveform, the trace) must never land on
// one of its inputs (a listing, the reset file, a register file, the bus description, a
// disk image) nor on each other: a name that reaches the same file however it is
// written (the same path, ./name, a link) is refused before anything runs.
#include <string>
#include <vector>

namespace zintu {

struct NamedFile {
    std::string role;  // "the listing", "the JUnit report"
    std::string name;  // as the program resolves it
};

// The first output that is an input or an earlier output, in words ("the JUnit report
// ok.LIS would overwrite the listing ok.LIS"); empty when none is.
std::string output_clash(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs);

} // namespace zintu
