// What a register file holds that cannot do what it says is told to a reporter, line by
// line, while the lines keep the effect the file format gives them; zintu-run names
// each on stderr.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "chip/recording_bus.h"
#include "chip/register_file.h"
#include "chip_window/register_file_dialogs.h"
#include "support/harness.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace zintu {
namespace {

// The reporter is a plain function pointer with no context argument, so its lines are gathered
// here and a test has to clear them first.
std::vector<std::string> reports;
void collect(const char* text) { reports.emplace_back(text); }

// Line numbers in the reports count from 1 and include the comment line. The comment and the line
// without an equals sign draw no report. The values lie on both sides of each limit: -1 still fits
// 8 bits and -129 does not, 0xFFFFFF fits the 24 bits of DBC and 0x1000000 does not.
constexpr const char* mixed_file =
    "; a comment, and a line without an equals sign\n"
    "SFBX ignored\n"
    "SFBX = 0x10;\n"
    "DWT = 300;\n"
    "SCID = -1;\n"
    "SCNTL1 = -129;\n"
    "scriptptr = 1\n"
    "DBC = 0x1000000\n"
    "DBC = 0xFFFFFF\n"
    "DSP = 0xFFFFFFFF\n"
    "SP = 3\n";

// The bus writes a load makes, with or without a reporter installed.
std::string writes_of_load(RegisterFileReporter reporter) {
    test::TempFolder folder;
    test::Harness h;
    test::RecordingBus bus{h.machine()};
    std::ofstream("mixed.rst") << mixed_file;
    register_files.reporter = reporter;
    load_register_file("mixed.rst");
    // The reporter is global and would stay installed for later loads.
    register_files.reporter = nullptr;
    return bus.writes();
}

TEST(RegisterFileReport, NamesEachNameThatIsNoRegisterAndEachValueTooWide) {
    reports.clear();
    std::string reported_writes = writes_of_load(collect);
    // A value too wide is cut to its low bits: 300 is 0x12C and leaves 0x2C, -129 ends in the byte
    // 0x7F, and 0x1000000 has nothing in its low 24 bits.
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "mixed.rst:3: SFBX is no register; the line is passed over",
                           "mixed.rst:4: DWT = 300 is too wide for the register's 8 bits; 0x2C is written",
                           "mixed.rst:6: SCNTL1 = -129 is too wide for the register's 8 bits; 0x7F is written",
                           "mixed.rst:7: scriptptr is no register; the line is passed over",
                           "mixed.rst:8: DBC = 0x1000000 is too wide for the register's 24 bits; 0x0 is written",
                       }));
    // The second load runs on a new harness with no reporter, so the two write logs differ only if
    // reporting itself changes what is written.
    EXPECT_EQ(reported_writes, writes_of_load(nullptr)) << "a report changed what the line does";
}

TEST(RegisterFileReport, ZintuRunPrintsEachOnALineOfItsOwn) {
    // Comes before the files, which are written under relative names and must land in this folder,
    // where the tool looks for them.
    test::TempFolder folder;
    std::ofstream("zt00.rst", std::ios::binary) << test::read_file(std::string(ZINTU_DATA_DIR) + "/zt00.rst");
    std::ofstream("bad.rst") << "SFBX = 0x10\nDWT = 300\n";
    test::ToolRun r = test::run_tool(std::string(ZINTU_RUN_BINARY) + " " + ZINTU_DATA_DIR +
                                     "/DEMO.LIS --registers bad.rst --expect-int 1");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Stderr is compared whole, so the shipped zt00.rst must draw no report of its own. The
    // reports are notices only: the status above stays 0.
    EXPECT_EQ(r.err,
              "zintu-run: bad.rst:1: SFBX is no register; the line is passed over\n"
              "zintu-run: bad.rst:2: DWT = 300 is too wide for the register's 8 bits; 0x2C is written\n");
}

} // namespace
} // namespace zintu
