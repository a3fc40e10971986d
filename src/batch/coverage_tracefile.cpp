/*
 * Turns the chip's per-address counts into per-line coverage, adds records up and writes them as
 * lcov text. listing_coverage needs the script still loaded: it reads the listing's text again,
 * pairs row n with loaded line n's code address and asks the counter about that address. Lines are
 * numbered as in the source when a file beside the listing matches it row for row, otherwise as in
 * the listing. Merging, figures, text and JSON then work on the records alone. A branch count that
 * is absent stays distinct from zero through merging, JSON and the tracefile.
 */
#include "batch/coverage_tracefile.h"

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "listing/line_layout.h"
#include "listing/loaded_listing.h"
#include "listing/loader.h"
#include "platform/bounded_read.h"
#include "platform/dos.h"

namespace zintu {

namespace {

constexpr uint32_t transfer_class = 2;  // bits 31-30 of an instruction's first word
// Bits 18 and 17. A transfer with neither set gets no branch record.
constexpr uint32_t compare_bits = 0x00060000;  // compare data, compare phase

// A listing row as the file holds it: its source line number and text, and whether it
// carries an instruction (words from column 15).
struct Row {
    // 0 when the row's first four columns hold no number; is_source_of passes over such rows.
    int number = 0;
    std::string text;
    bool instruction = false;
};

bool hex_word_at(const std::string& line, size_t column) {
    // A line too short to hold the whole word is refused first, so the loop never indexes past its
    // end.
    if (line.size() < column + word_digits) return false;
    for (size_t k = column; k < column + word_digits; ++k)
        if (!std::isxdigit(static_cast<unsigned char>(line[k]))) return false;
    return true;
}

// Blank lines are kept, so index + 1 stays the line number, while a final newline adds no extra
// line: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

std::string right_trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// Tabs to the next multiple of 8, as zintu-asm writes a source line into its listing.
std::string tabs_expanded(const std::string& text) {
    std::string out;
    for (char c : text) {
        // With "ab" already out, a tab adds 8 - 2 = 6 blanks; at a multiple of 8 it adds a full 8.
        if (c != '\t') out += c;
        else out.append(8 - out.size() % 8, ' ');
    }
    return out;
}

// Gives one row per line, blank or not, because listing_coverage finds line n at rows[n - 1].
std::vector<Row> listing_rows(const std::vector<std::string>& lines) {
    std::vector<Row> rows;
    for (const std::string& line : lines) {
        Row row;
        row.number = std::atoi(line.substr(0, 4).c_str());
        row.instruction = hex_word_at(line, word1_column) && hex_word_at(line, word2_column);
        // The first hex digit of word one tells a memory move, whose text is taken from
        // long_text_column instead of keyword_column.
        bool long_text = row.instruction && line.size() > word1_column && is_memory_move_class(line[word1_column]);
        size_t column = long_text ? size_t(long_text_column) : size_t(keyword_column);
        row.text = line.size() > column ? right_trimmed(line.substr(column)) : "";
        rows.push_back(row);
    }
    return rows;
}

// zintu-asm's listing ends in its '-' line and the error counts.
bool made_by_the_assembler(const std::vector<std::string>& lines) {
    // Written as k + 1 < size() because size() - 1 would wrap round for an empty listing.
    for (size_t k = 0; k + 1 < lines.size(); ++k)
        if (lines[k].size() >= 20 && lines[k].find_first_not_of('-') == std::string::npos &&
            lines[k + 1].rfind("Errors: ", 0) == 0)
            return true;
    return false;
}

// merged_coverage keys on this string, so resolving it brings runs that named one file differently
// under one record. A name realpath cannot resolve is kept as given.
std::string absolute(const std::string& name) {
    char resolved[PATH_MAX];
    return ::realpath(name.c_str(), resolved) != nullptr ? std::string(resolved) : name;
}

// Every numbered row of the listing holds the source's line of that number.
bool is_source_of(const std::string& path, const std::vector<Row>& rows) {
    std::string text;
    if (!read_bounded_file(path, largest_text_file, text).empty()) return false;
    std::vector<std::string> source = lines_of(text);
    bool any = false;
    for (const Row& row : rows) {
        if (row.number <= 0) continue;
        // The bound is tested before the index: row number 12 needs at least 12 source lines and
        // is compared with source[11]. Both sides have lost their trailing blanks.
        if (size_t(row.number) > source.size() || right_trimmed(tabs_expanded(source[size_t(row.number) - 1])) != row.text)
            return false;
        any = true;
    }
    // Without this a listing with no numbered row would match whatever file it was compared with.
    return any;
}

} // namespace

std::vector<std::string> possible_sources(const std::string& listing) {
    size_t slash = listing.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : listing.substr(0, slash);
    std::string base = slash == std::string::npos ? listing : listing.substr(slash + 1);
    // For "tests/read.lst" the stem is "read", so "read.ss" and "READ.SS" in tests are both
    // candidates and come back with "tests/" in front.
    std::string stem = base.substr(0, base.find_last_of('.'));
    std::vector<std::string> candidates;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            size_t dot = name.find_last_of('.');
            if (dot == std::string::npos || name == base || ::strcasecmp(name.c_str(), base.c_str()) == 0) continue;
            if (::strcasecmp(name.substr(0, dot).c_str(), stem.c_str()) == 0) candidates.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir promises no order; sorting makes source_beside, which takes the first match, choose
    // the same file each time.
    std::sort(candidates.begin(), candidates.end());
    for (std::string& name : candidates) name = slash == std::string::npos ? name : folder + "/" + name;
    return candidates;
}

namespace {

// The source beside the listing that the listing was made from; empty for none.
std::string source_beside(const std::string& listing, const std::vector<Row>& rows) {
    for (const std::string& path : possible_sources(listing))
        if (is_source_of(path, rows)) return path;
    return {};
}

bool conditional_transfer(FarPtr code) {
    uint32_t words[2];
    if (!read_code_words(code, words)) return false;
    // 0x800C0000 has class 2 and bit 18 set, so it is conditional; 0x80080000 has class 2 but
    // neither compare bit, so it is not.
    return (words[0] >> 30) == transfer_class && (words[0] & compare_bits) != 0;
}

// An absent count gives way to a known one: none and 5 make 5, and only none and none stay none.
std::optional<uint64_t> sum(std::optional<uint64_t> a, std::optional<uint64_t> b) {
    if (!a) return b;
    if (!b) return a;
    return *a + *b;
}

nlohmann::ordered_json optional_json(std::optional<uint64_t> v) { return v ? nlohmann::ordered_json(*v) : nullptr; }
std::optional<uint64_t> optional_of(const nlohmann::ordered_json& j) {
    return j.is_number() ? std::optional<uint64_t>(j.get<uint64_t>()) : std::nullopt;
}

} // namespace

FileCoverage listing_coverage(const std::string& listing_name, const CoverageCounter& counts) {
    std::string path = find_file_name(listing_file_name(listing_name));
    std::string text;
    read_bounded_file(path, largest_text_file, text);
    std::vector<std::string> lines = lines_of(text);
    std::vector<Row> rows = listing_rows(lines);
    // Other listings are never compared with their neighbours and are reported on their own lines.
    std::string source = made_by_the_assembler(lines) ? source_beside(path, rows) : "";
    FileCoverage file;
    file.source = absolute(source.empty() ? path : source);
    // Bounded both by the lines loaded and by the rows just read.
    for (uint16_t n = 1; n < listing.line_count && size_t(n) <= rows.size(); ++n) {
        const Row& row = rows[n - 1];
        FarPtr code = line_code_address(n);
        if (!row.instruction || code.is_null()) continue;
        int line = source.empty() ? int(n) : row.number;
        InstructionCounts c = counts(code.physical());
        // Rows bearing the same source number add up. Adding 0 still creates the entry, so an
        // instruction that never ran is reported with a count of 0.
        file.lines[line] += c.fetched;
        if (!conditional_transfer(code)) continue;
        // The entry is made even when the line never ran; its counts then stay absent and print as
        // "-", whereas a 0 means the line ran and never went that way.
        FileCoverage::Branch& b = file.branches[line];
        if (c.fetched != 0) {
            b.taken = sum(b.taken, c.taken);
            b.not_taken = sum(b.not_taken, c.not_taken);
        }
    }
    return file;
}

std::vector<FileCoverage> merged_coverage(const std::vector<FileCoverage>& records) {
    // The map's key order is what sorts the merged records by source.
    std::map<std::string, FileCoverage> by_source;
    for (const FileCoverage& r : records) {
        FileCoverage& m = by_source[r.source];
        m.source = r.source;
        for (const auto& [line, count] : r.lines) m.lines[line] += count;
        for (const auto& [line, branch] : r.branches) {
            FileCoverage::Branch& b = m.branches[line];
            b.taken = sum(b.taken, branch.taken);
            b.not_taken = sum(b.not_taken, branch.not_taken);
        }
    }
    std::vector<FileCoverage> files;
    for (auto& [source, file] : by_source) files.push_back(std::move(file));
    return files;
}

// Expects one record per source, as merged_coverage returns them; records sharing a source would
// be written one after the other, not added.
std::string lcov_tracefile(const std::vector<FileCoverage>& files) {
    auto count_text = [](std::optional<uint64_t> v) { return v ? std::to_string(*v) : std::string("-"); };
    std::string out;
    for (const FileCoverage& f : files) {
        out += "TN:\nSF:" + f.source + "\nFNF:0\nFNH:0\n";
        size_t found = 0, hit = 0;
        for (const auto& [line, b] : f.branches) {
            for (int k = 0; k < 2; ++k) {
                std::optional<uint64_t> v = k == 0 ? b.taken : b.not_taken;
                out += "BRDA:" + std::to_string(line) + ",0," + std::to_string(k) + "," + count_text(v) + "\n";
                ++found;
                hit += v && *v > 0;
            }
        }
        if (found > 0) out += "BRF:" + std::to_string(found) + "\nBRH:" + std::to_string(hit) + "\n";
        size_t lines_hit = 0;
        for (const auto& [line, count] : f.lines) {
            out += "DA:" + std::to_string(line) + "," + std::to_string(count) + "\n";
            lines_hit += count > 0;
        }
        out += "LF:" + std::to_string(f.lines.size()) + "\nLH:" + std::to_string(lines_hit) + "\nend_of_record\n";
    }
    return out;
}

CoverageFigures coverage_figures(const std::vector<FileCoverage>& files) {
    CoverageFigures f;
    for (const FileCoverage& file : files) {
        for (const auto& [line, count] : file.lines) {
            ++f.lines;
            f.lines_hit += count > 0;
        }
        for (const auto& [line, b] : file.branches) {
            // A conditional transfer weighs two branches, run or not, which agrees with the BRF
            // and BRH sums of the tracefile.
            f.branches += 2;
            f.branches_hit += (b.taken && *b.taken > 0) + (b.not_taken && *b.not_taken > 0);
        }
    }
    return f;
}

std::string coverage_line(const CoverageFigures& f) {
    return "coverage: " + std::to_string(f.lines_hit) + " of " + std::to_string(f.lines) + " lines, " +
           std::to_string(f.branches_hit) + " of " + std::to_string(f.branches) + " branches";
}

nlohmann::ordered_json coverage_to_json(const FileCoverage& file) {
    nlohmann::ordered_json lines = nlohmann::ordered_json::array(), branches = nlohmann::ordered_json::array();
    // Pairs in an array keep the line numbers as numbers, which JSON object keys could not; absent
    // branch counts become null.
    for (const auto& [line, count] : file.lines) lines.push_back({line, count});
    for (const auto& [line, b] : file.branches) branches.push_back({line, optional_json(b.taken), optional_json(b.not_taken)});
    return {{"source", file.source}, {"lines", lines}, {"branches", branches}};
}

// Reverses coverage_to_json: a branch [12,3,null] comes back as taken 3 and not taken absent. A
// missing "lines" or "branches" leaves that map empty, but `j` itself must be an object, since
// value() throws on anything else.
FileCoverage coverage_from_json(const nlohmann::ordered_json& j) {
    FileCoverage file;
    file.source = j.value("source", "");
    if (j.contains("lines"))
        for (const auto& l : j["lines"]) file.lines[l[0].get<int>()] = l[1].get<uint64_t>();
    if (j.contains("branches"))
        for (const auto& b : j["branches"]) file.branches[b[0].get<int>()] = {optional_of(b[1]), optional_of(b[2])};
    return file;
}

} // namespace zintu
