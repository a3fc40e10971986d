#pragma once
// zintu-run --coverage: which lines of a script its runs took, as an lcov tracefile
// (the form genhtml and CI coverage services read). One record per source file: DA the
// times each instruction's line was executed, BRDA for each conditional JUMP, CALL,
// RETURN and INT its times taken (branch 0) and not taken (branch 1), "-" when the
// line never ran. A listing zintu-asm made from a source that stands beside it is
// reported on the source's lines; any other on its own. Records of one file add up,
// as `lcov -a` adds them, and are written as lcov writes them, sorted by file.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zintu {

// What a run counted at an instruction's physical address.
struct InstructionCounts {
    uint64_t fetched = 0, taken = 0, not_taken = 0;
};
using CoverageCounter = std::function<InstructionCounts(uint32_t physical)>;

struct FileCoverage {
    std::string source;              // SF: the file's absolute path
    std::map<int, uint64_t> lines;   // DA: line -> times executed
    struct Branch {
        std::optional<uint64_t> taken, not_taken;  // none: the line never ran
    };
    std::map<int, Branch> branches;  // BRDA: the conditional transfers' lines
};

// The files beside a listing that may be its source (its name with another extension),
// which --coverage reads: inputs an output must not overwrite.
std::vector<std::string> possible_sources(const std::string& listing_path);

// The loaded listing's coverage (call it in the process that ran the script).
FileCoverage listing_coverage(const std::string& listing_name, const CoverageCounter& counts);

// Records of one source added up, one per source, sorted by it.
std::vector<FileCoverage> merged_coverage(const std::vector<FileCoverage>& records);

// The tracefile text of merged records.
std::string lcov_tracefile(const std::vector<FileCoverage>& files);

struct CoverageFigures {
    size_t lines_hit = 0, lines = 0, branches_hit = 0, branches = 0;
};
CoverageFigures coverage_figures(const std::vector<FileCoverage>& files);
// "coverage: L of M lines, B of N branches"
std::string coverage_line(const CoverageFigures& figures);

// A record across a suite's process boundary.
nlohmann::ordered_json coverage_to_json(const FileCoverage& file);
FileCoverage coverage_from_json(const nlohmann::ordered_json& json);

} // namespace zintu
