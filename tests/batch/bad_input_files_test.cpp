// What is given as a file the programs read but is none (a folder, a FIFO nobody
// writes, a device that never ends) or is far too large is refused at once with a
// message naming it: never an abort, a wait for ever or memory filled.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "batch/zintu_run_fixture.h"

namespace zintu::test {
namespace {

// A row picks a program and builds its command line from the parts; an empty string leaves a part
// out.
struct BadFile {
    const char* name;
    const char* program;      // "zintu-run" or "zintu"
    const char* arguments;    // after the program, with the demo listing for zintu-run
    const char* environment;  // before it
    // The rows expect 3 from zintu-run and 1 from zintu.
    int status;
    // The test adds a line end before searching, so the text must reach the end of its line;
    // further words after it would fail the row.
    const char* message;      // stderr holds this line
};

class BadInputFile : public ZintuRun, public ::testing::WithParamInterface<BadFile> {
protected:
    BadInputFile() {
        std::filesystem::create_directory("dir");
        // Opening a FIFO for reading normally waits for a writer, and none comes, so a program
        // that simply opened it would hang. EXPECT is used because ASSERT returns from the
        // function, which a constructor does not allow.
        EXPECT_EQ(::mkfifo("pipe", 0644), 0);
        std::ofstream("huge.toml");
        // 16 * 1048576 + 1 = 16777217 bytes, one more than a bus description may have and far more
        // than the 4 MiB for a host program. Resizing sets the length without writing the content.
        std::filesystem::resize_file("huge.toml", (size_t(16) << 20) + 1);
    }
};

TEST_P(BadInputFile, IsRefusedWithItsNameAndWhy) {
    const BadFile& c = GetParam();
    bool batch = std::string(c.program) == "zintu-run";
    // The environment goes first, where the shell takes ZINTU_BUS=dir as a setting for this
    // command. A hang ends after 20 seconds with timeout's own status, 124, which no row expects.
    // Input from /dev/null keeps the program from waiting for a terminal.
    std::string command = std::string(c.environment) + " timeout 20 " + (batch ? ZINTU_RUN_BINARY : ZINTU_BINARY) +
                          (batch ? " " + demo_ : std::string()) + " " + c.arguments + " </dev/null";
    ToolRun r = run_tool(command);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(contains(r.err, std::string(c.message) + "\n")) << r.err;
    // The C++ runtime prints these words when an exception goes uncaught, so this tells an abort
    // from an orderly refusal.
    EXPECT_FALSE(contains(r.err, "terminate called")) << r.err;
    // The refused run must not have removed or replaced what it was given.
    EXPECT_TRUE(std::filesystem::is_fifo("pipe") && std::filesystem::is_directory("dir"));
}

// /dev/zero has no end and no useful size, so a size limit checked in advance would not stop it;
// the rows expect it to be refused for its kind. huge.toml is a regular file and gets as far as
// the size limit, 16 MiB for --bus and 4 MiB for --host.
INSTANTIATE_TEST_SUITE_P(
    Files, BadInputFile,
    ::testing::Values(
        BadFile{"bus_a_folder", "zintu-run", "--bus dir", "", 3, "zintu-run: dir: the bus description cannot be read: not a regular file"},
        BadFile{"bus_a_fifo", "zintu-run", "--bus pipe", "", 3, "zintu-run: pipe: the bus description cannot be read: not a regular file"},
        BadFile{"bus_endless", "zintu-run", "--bus /dev/zero", "", 3,
                "zintu-run: /dev/zero: the bus description cannot be read: not a regular file"},
        BadFile{"bus_too_large", "zintu-run", "--bus huge.toml", "", 3,
                "zintu-run: huge.toml: the bus description cannot be read: larger than 16 MiB"},
        BadFile{"bus_missing", "zintu-run", "--bus none.toml", "", 3,
                "zintu-run: none.toml: the bus description cannot be read: no such file or directory"},
        BadFile{"bus_folder_from_the_environment", "zintu-run", "", "ZINTU_BUS=dir", 3,
                "zintu-run: dir: the bus description cannot be read: not a regular file"},
        BadFile{"registers_a_fifo", "zintu-run", "--registers pipe", "", 3,
                "zintu-run: register file pipe cannot be read: not a regular file"},
        BadFile{"registers_a_folder", "zintu-run", "--registers dir", "", 3,
                "zintu-run: register file dir cannot be read: not a regular file"},
        BadFile{"host_program_a_fifo", "zintu-run", "--host pipe", "", 3, "zintu-run: pipe: not a regular file"},
        BadFile{"host_program_a_folder", "zintu-run", "--host dir", "", 3, "zintu-run: dir: not a regular file"},
        BadFile{"host_program_endless", "zintu-run", "--host /dev/zero", "", 3, "zintu-run: /dev/zero: not a regular file"},
        BadFile{"host_program_too_large", "zintu-run", "--host huge.toml", "", 3, "zintu-run: huge.toml: larger than 4 MiB"},
        BadFile{"debugger_bus_a_folder", "zintu", "", "ZINTU_BUS=dir", 1,
                "zintu: dir: the bus description cannot be read: not a regular file"},
        BadFile{"debugger_bus_a_fifo", "zintu", "", "ZINTU_BUS=pipe", 1,
                "zintu: pipe: the bus description cannot be read: not a regular file"},
        BadFile{"debugger_bus_endless", "zintu", "", "ZINTU_BUS=/dev/zero", 1,
                "zintu: /dev/zero: the bus description cannot be read: not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu::test
