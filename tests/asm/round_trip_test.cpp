// The round trip, as a property: a listing's source column assembles back to the same
// words and the same listing text; every listing the assembler writes loads in the
// debugger and in zintu-run; and the driver-style scripts of tests/asm/corpus
// assemble, their headers compile and hold the listing's words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "debug/code_window_fixture.h"
#include "listing/listing_fixture.h"
#include "listing/loaded_listing.h"
#include "support/tool_run.h"

namespace zintu::test {
namespace {

namespace fs = std::filesystem;

const fs::path project = fs::path(ZINTU_SOURCE_DIR).parent_path();

bool three_words(const std::string& line) { return line.size() > 15 && line[15] >= 'C' && line[15] <= 'F'; }

// The listing's numbered lines, up to its '-' line.
std::vector<std::string> numbered_lines(const std::string& listing) {
    std::istringstream in(listing);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l) && (l.empty() || l[0] != '-');) lines.push_back(l);
    return lines;
}

// The source column: each line's text from the column the loader takes it from.
std::string source_column(const std::string& listing) {
    std::string source;
    for (const std::string& l : numbered_lines(listing)) {
        size_t text = three_words(l) ? 42 : 33;
        source += (l.size() > text ? l.substr(text) : "") + "\n";
    }
    return source;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

struct NamedListing {
    std::string name, text;
};

// Every listing shipped in data/ or kept as a fixture file among the tests, and the
// fixtures the tests build from code.
std::vector<NamedListing> shipped_and_fixture_listings() {
    std::vector<NamedListing> listings;
    for (const fs::path& folder : {project / "data", project / "tests"})
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
            std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".LIS" || ext == ".lis"))
                listings.push_back({e.path().string(), read_file(e.path().string())});
        }
    listings.push_back({"straight_moves(12)", straight_moves(12).text()});
    return listings;
}

TEST(RoundTrip, ShippedAndFixtureListingsAssembleBackFromTheirSourceColumn) {
    std::vector<NamedListing> listings = shipped_and_fixture_listings();
    ASSERT_GE(listings.size(), 2u);
    for (const NamedListing& l : listings) {
        assembler::Assembly a = assembler::assemble(source_column(l.text));
        ASSERT_TRUE(a.errors.empty()) << l.name << ":" << a.errors[0].line << ": " << a.errors[0].message;
        EXPECT_EQ(joined(numbered_lines(a.listing)), joined(numbered_lines(l.text))) << l.name;
    }
}

std::vector<std::string> corpus_files() {
    std::vector<std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(project / "tests/asm/corpus"))
        if (e.path().extension() == ".ss") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(RoundTrip, EveryListingTheAssemblerWritesAssemblesBackToItself) {
    std::vector<std::string> sources = corpus_files();
    sources.push_back((project / "data/DEMO.SS").string());
    sources.push_back((project / "data/DISC.SS").string());
    for (const std::string& name : sources) {
        assembler::Assembly first = assembler::assemble(read_file(name));
        ASSERT_TRUE(first.errors.empty()) << name << ": " << first.errors[0].message;
        assembler::Assembly again = assembler::assemble(source_column(first.listing));
        ASSERT_TRUE(again.errors.empty()) << name << ": " << again.errors[0].message;
        EXPECT_EQ(again.listing, first.listing) << name;
    }
}

struct CorpusScript {
    const char* file;  // in tests/asm/corpus
    int warnings;      // what the host patches shows as warnings
};

void PrintTo(const CorpusScript& c, std::ostream* os) { *os << c.file; }

const CorpusScript corpus[] = {
    {"debugger_forms.ss", 0},  // a byte order mark, CR LF lines, definitions and a TABLE
    {"dispatcher.ss", 0},      // table-indirect moves by ABSOLUTE offsets, a reselection path, NOPs, ENTRY points
    {"host_patched.ss", 3},    // EXTERN buffers and IDs, count-0 moves, a call to the host's fragment
};

class DriverCorpus : public ListingTest, public ::testing::WithParamInterface<CorpusScript> {
protected:
    DriverCorpus() { write_file("zt00.rst", read_file(std::string(ZINTU_DATA_DIR) + "/zt00.rst")); }
};

// Prints the header's array, one word a line.
const char* const print_words_c =
    "#include <stdio.h>\n"
    "#include \"script.h\"\n"
    "int main(void) {\n"
    "    for (unsigned i = 0; i < NAME_word_count; ++i) printf(\"%08X\\n\", (unsigned)NAME[i]);\n"
    "    return 0;\n"
    "}\n";

// The same with the driver names: the array's words counted by sizeof.
const char* const print_driver_words_c =
    "#include <stdio.h>\n"
    "#include \"driver.h\"\n"
    "int main(void) {\n"
    "    for (unsigned i = 0; i < sizeof(NAME) / sizeof(NAME[0]); ++i) printf(\"%08X\\n\", (unsigned)NAME[i]);\n"
    "    return 0;\n"
    "}\n";

// The array a header declares first, after `type`, with a program that prints it.
std::string program_for(const std::string& header, const std::string& type, std::string program) {
    size_t array = header.find(type);
    if (array == std::string::npos) return "(no array in the header)";
    std::string name = header.substr(array + type.size(), header.find('[', array) - array - type.size());
    for (size_t at; (at = program.find("NAME")) != std::string::npos;) program.replace(at, 4, name);
    return program;
}

TEST_P(DriverCorpus, AssemblesCompilesLoadsAndRuns) {
    const CorpusScript& c = GetParam();
    std::string source = (project / "tests/asm/corpus" / c.file).string();
    ToolRun r = run_tool(std::string(ZINTU_ASM_BINARY) + " " + source + " -o SCRIPT.LIS --header script.h --words");
    ASSERT_EQ(r.status, 0) << r.err;
    int warnings = 0;
    for (size_t at = r.err.find(": warning: "); at != std::string::npos; at = r.err.find(": warning: ", at + 1)) ++warnings;
    EXPECT_EQ(warnings, c.warnings) << r.err;
    std::string listing = read_file("SCRIPT.LIS");
    std::string words = r.out;

    // The header, compiled as a driver's build compiles it, holds the listing's words.
    std::string header = read_file("script.h");
    write_file("print_words.c", program_for(header, "static const uint32_t ", print_words_c));
    ToolRun cc = run_tool("cc -std=c99 -Wall -Wextra -Werror print_words.c -o print_words");
    ASSERT_EQ(cc.status, 0) << cc.err << header;
    std::string listed;
    for (char ch : words) listed += ch == ' ' ? '\n' : ch;
    EXPECT_EQ(run_tool("./print_words").out, listed);
    ToolRun driver = run_tool(std::string(ZINTU_ASM_BINARY) + " " + source + " --header driver.h --header-names driver");
    ASSERT_EQ(driver.status, 0) << driver.err;
    header = read_file("driver.h");
    write_file("print_driver_words.c", program_for(header, "static ZINTU_SCRIPT_WORD ", print_driver_words_c));
    cc = run_tool("cc -std=c99 -Wall -Wextra -Werror -pedantic print_driver_words.c -o print_driver_words");
    ASSERT_EQ(cc.status, 0) << cc.err << header;
    EXPECT_EQ(run_tool("./print_driver_words").out, listed);

    // The listing's own words, and its source column back to the same listing.
    std::string from_listing;
    for (const std::string& l : numbered_lines(listing))
        if (l.size() > 32 && l[5] != ' ' && l[15] != ' ') from_listing += l.substr(15, three_words(l) ? 26 : 17) + "\n";
    EXPECT_EQ(from_listing, words);
    EXPECT_EQ(assembler::assemble(source_column(listing)).listing, listing);

    // The debugger loads it: every line, and every instruction's first word as listed.
    ASSERT_EQ(load_text(listing), 1) << window_text();
    std::vector<std::string> lines = numbered_lines(listing);
    EXPECT_EQ(size_t(zintu::listing.line_count), lines.size() + 1);
    for (size_t n = 1; n <= lines.size(); ++n) {
        const std::string& l = lines[n - 1];
        if (l.size() < 23 || l[5] == ' ' || l[15] == ' ') continue;
        EXPECT_EQ(image_word(code_offset(int(n))), std::stoul(l.substr(15, 8), nullptr, 16)) << c.file << " line " << n;
    }

    // And zintu-run loads and runs it (whatever stop the unpatched script comes to).
    ToolRun run = run_tool(std::string(ZINTU_RUN_BINARY) + " SCRIPT.LIS --max-instructions 200");
    EXPECT_NE(run.status, 2) << run.err;
    EXPECT_NE(run.status, 3) << run.err;
    EXPECT_NE(run.out.find("DSPS="), std::string::npos) << run.out << run.err;
}

INSTANTIATE_TEST_SUITE_P(Scripts, DriverCorpus, ::testing::ValuesIn(corpus),
                         [](const ::testing::TestParamInfo<CorpusScript>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
} // namespace zintu::test
