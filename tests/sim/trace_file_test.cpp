// The trace file itself: a pipe with its reader gets the whole trace and an end when
// the machine goes; a pipe nobody reads is refused at the start; a trace that cannot be
// written says once that it is incomplete.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "sim/script_rig.h"
#include "support/temp_folder.h"

namespace zintu::test {
namespace {

using namespace words;

TEST(TraceFile, APipeNobodyReadsIsRefusedAtOnce) {
    TempFolder folder;
    std::string path = folder / "trace.pipe";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    sim::MachineSettings settings;
    settings.trace_file = path;
    std::vector<std::string> problems = sim::check_machine_settings(settings);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "zintu: trace file " + path + " is a pipe nobody reads (start its reader first)");
}

// The reader is like `cat`: it stops at the first end it sees. The settings check and
// the machine share one opening, so the end comes only when the machine goes.
TEST(TraceFile, APipeWithItsReaderGetsTheWholeTraceOnce) {
    TempFolder folder;
    std::string path = folder / "trace.pipe";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] {
        int fd = ::open(path.c_str(), O_RDONLY);  // waits for the writer, as cat does
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) received.append(buffer, size_t(n));
        ::close(fd);
    });
    sim::MachineSettings settings;
    settings.trace_file = path;
    std::vector<std::string> problems;
    for (int k = 0; k < 500; ++k) {  // until the reader stands in its open
        problems = sim::check_machine_settings(settings);
        if (problems.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!problems.empty()) ::close(::open(path.c_str(), O_RDWR));  // lets the reader go
    ASSERT_TRUE(problems.empty()) << problems[0];
    {
        ScriptRig rig(Path::memory, settings);
        rig.words(script_base, {int_always, 1});
        rig.start(script_base);
        rig.run(100);
        EXPECT_EQ(rig.machine.trace_problem(), "");
    }
    reader.join();
    EXPECT_EQ(received, "00020000  98080000 00000001  INT 0x00000001\n          stop: DSTAT 0x84 (DMA FIFO empty, interrupt instruction)\n");
}

TEST(TraceFile, APipeWhoseReaderLeftLosesTheRestWithoutEndingTheProgram) {
    TempFolder folder;
    std::string path = folder / "trace.pipe";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    sim::MachineSettings settings;
    settings.trace_file = path;
    ASSERT_TRUE(sim::check_machine_settings(settings).empty());
    ScriptRig rig(Path::memory, settings);
    ::close(reader);
    rig.words(script_base, {0x7E3C0100, 0, int_always, 1});
    rig.start(script_base);
    rig.run(100);  // SIGPIPE would end the test program here
    EXPECT_EQ(rig.get(DSTAT), 0x84);
    EXPECT_EQ(rig.machine.trace_problem(), "trace file " + path + " is incomplete: lost lines (Broken pipe)");
}

TEST(TraceFile, AFullDeviceIsNotedOnceAsIncomplete) {
    sim::MachineSettings settings;
    settings.trace_file = "/dev/full";
    ASSERT_TRUE(sim::check_machine_settings(settings).empty());
    ScriptRig rig(Path::memory, settings);
    EXPECT_EQ(rig.machine.take_notice(), "");  // nothing lost yet
    rig.words(script_base, {0x7E3C0100, 0, int_always, 1});
    rig.start(script_base);
    rig.run(100);
    EXPECT_EQ(rig.get(DSTAT), 0x84);
    EXPECT_EQ(rig.machine.trace_problem(),
              "trace file /dev/full is incomplete: lost lines (No space left on device)");
    EXPECT_EQ(rig.machine.take_notice(), "WARNING:\nThe chip's trace file is incomplete:\nlost lines (No space left on device)");
    EXPECT_EQ(rig.machine.take_notice(), "");  // said once
}

} // namespace
} // namespace zintu::test
