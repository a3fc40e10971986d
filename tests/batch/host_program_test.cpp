// Host programs in Lua as zintu-run runs them: the shipped examples of data/hosts, the
// sandbox and its bounds, errors named with file, line and handler, and the host rules
// checked whole before the start.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "batch/zintu_run_fixture.h"
#include "support/test_names.h"

namespace zintu::test {
namespace {

// Most tests here write a listing, a bus description and a Lua program into the working directory,
// run zintu-run on them through the fixture, and judge the exit status and what came out on stdout
// and stderr. The script and disk often come from the READ example, so that the Lua text is what
// differs from test to test. Three tables of cases cover the shipped examples, programs that fail,
// and rules refused before the start. File names are relative to the working directory, so a test
// has to write its files before it calls run().
const std::string hosts = std::string(ZINTU_DATA_DIR) + "/hosts/";

class HostProgram : public ZintuRun {
protected:
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file, so a run started on the next line reads it whole. Binary mode keeps the bytes as
    // given, and a file already there under that name is replaced.
    static void write(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

    // An example of data/hosts: its script assembled, its bus file and program copied.
    static void take_example(const std::string& script, const std::string& bus, const std::string& program) {
        // script comes without its extension: READ takes READ.SS and gives READ.LIS. bus and
        // program are whole file names and stay the same in the copy, because the bus file has to
        // find its program under that name.
        assemble_to(script + ".LIS", read_file(hosts + script + ".SS"));
        write(bus, read_file(hosts + bus));
        write(program, read_file(hosts + program));
    }

    // The READ example's script and disk, with a program of the test's own.
    static ToolRun read_with(const std::string& program, const std::string& arguments = "") {
        assemble_to("READ.LIS", read_file(hosts + "READ.SS"));
        write("host.lua", program);
        write("bus.toml", "[[target]]\nid = 0\nblocks = 64\ndisconnect = \"both\"\ndisconnect_blocks = 4\n"
                          "reselect_delay_us = 500\n");
        // --host is given in every run made here, so a test that passes --on-int in arguments gets
        // the two together.
        return run("READ.LIS --bus bus.toml --host host.lua" + (arguments.empty() ? "" : " " + arguments));
    }
};

// ---- the shipped examples ----

struct Example {
    const char* name;
    const char* script;
    const char* bus;
    const char* program;
    std::vector<const char*> said;  // lines of the report, in order
};

class ShippedHost : public HostProgram, public ::testing::WithParamInterface<Example> {};

TEST_P(ShippedHost, RunsItsScriptToSuccess) {
    const Example& e = GetParam();
    take_example(e.script, e.bus, e.program);
    // No --host is given, so the program has to be reached through the bus file.
    ToolRun r = run(std::string(e.script) + ".LIS --bus " + e.bus);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Each search starts where the last line was found, which enforces the order while letting
    // other text stand between. at moves to the start of a match, not past it: two entries may
    // overlap, and listing one text twice does not ask for two occurrences.
    size_t at = 0;
    for (const char* line : e.said) {
        size_t found = r.out.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing after byte " << at << ": " << line << "\n" << r.out;
        // A missing line leaves at where it was, so the entries after it are still looked for and
        // one run reports all that are absent.
        if (found != std::string::npos) at = found;
    }
}

// The closing lambda makes the name the test's suffix, so names must be unique and stay within
// letters and digits, as gtest demands. An entry matches anywhere in a line unless it carries its
// own line breaks, as the SXFER entry of SdtrComputesSxfer does: that one must be a whole line of
// the report.
INSTANTIATE_TEST_SUITE_P(Examples, ShippedHost, ::testing::Values(
    Example{"DisconnectingRead", "READ", "read.toml", "read.lua",
            {"host read.lua: the chip stays halted", "host read.lua: resumed at", "(reselected)", "(phase_loop)",
             "log: 4 disconnects, 3 saved pointers, status 0x00",
             "host read.lua: the run ends in success: status 0x00 after 4 disconnects"}},
    Example{"SdtrComputesSxfer", "SYNC", "sync.toml", "sync.lua",
            {"log: target 0: period 25, offset 8: SXFER 0x08", "log: target 1: period 25, offset 0: SXFER 0x00",
             "the run ends in success: both blocks read", "\nSXFER  = 0x00;\n"}},
    Example{"TwoTargetsOneTableEach", "TWO", "two.toml", "two.lua",
            {"(wait_reselect)", "log: reselected by target 1", "log: target 1: status 0x00",
             "log: reselected by target 0", "log: target 0: status 0x00",
             "the run ends in success: both READs complete"}},
    Example{"WatchdogResetsTheBusAndRetries", "RETRY", "retry.toml", "retry.lua",
            {"host retry.lua: the chip stays halted", "Timer at ", "log: no reselection within 250000 us: bus reset",
             "SSTAT0=0x02", "log: try 2, without disconnecting", "(start)",
             "the run ends in success: status 0x00 after 2 tries"}}),
    [](const ::testing::TestParamInfo<Example>& info) { return std::string(info.param.name); });

// The complete example of docs/host-programs.md is the shipped one, word for word.
std::string block_after(const std::string& text, const std::string& fence) {
    // The fence must be followed directly by a line break, and the first such block counts. For a
    // fence of 7 characters found at 0 the block begins at 0 + 7 + 1 = 8, and it keeps the line
    // break before the closing fence. With no closing fence the length becomes npos - open, which
    // substr cuts to the rest of the text.
    size_t open = text.find(fence + "\n");
    if (open == std::string::npos) return "";
    open += fence.size() + 1;
    return text.substr(open, text.find("```", open) - open);
}

TEST(HostProgramDocument, ItsCompleteExampleIsTheShippedOne) {
    std::string doc = read_file(std::string(ZINTU_SOURCE_DIR) + "/../docs/host-programs.md");
    std::string program = read_file(hosts + "read.lua"), bus = read_file(hosts + "read.toml");
    std::string lua = block_after(doc, "```lua"), toml = block_after(doc, "```toml");
    // A fence that is not found gives an empty string. Stopping here names that cause, instead of
    // printing a comparison of a whole program with nothing.
    ASSERT_FALSE(lua.empty());
    ASSERT_FALSE(toml.empty());
    // The shipped files may open with text the document does not repeat, so the comparison starts
    // at a marker. From there to the end of the file every byte counts, the last line break
    // included. If a marker is renamed, find gives npos and substr throws, which gtest reports as
    // a failure.
    EXPECT_EQ(program.substr(program.find("local SCNTL1_RESELECTION")), lua);
    EXPECT_EQ(bus.substr(bus.find("[[target]]")), toml);
}

// ---- what a program sees and may do ----

TEST_F(HostProgram, OneCallSeesEveryCauseOfAStop) {
    // stop.causes is used in two ways: as a list that table.concat joins, and as a set asked by
    // name. The order of the ifs matters, because a reselection arrives together with an interrupt
    // and must be answered before the vector is looked at. On a phase mismatch the handler stores
    // what is left, DBC and then DNAD, in the two words of the table entry before it resumes at
    // phase_loop. Vector 0xff01 is answered with idle(), and 0xff00 ends the run in success.
    ToolRun r = read_with(R"(
function on_stop(stop)
  log("causes " .. table.concat(stop.causes, ","))
  if stop.causes.reselected then return resume("reselected") end
  if stop.causes.phase_mismatch then
    local entry = script.table_entry("buffer")
    mem.write32(entry, reg.read("DBC"))
    mem.write32(entry + 4, reg.read("DNAD"))
    return resume("phase_loop")
  end
  if stop.vector == 0xff01 then
    reg.write("SCNTL1", reg.read("SCNTL1") | 0x20)
    return idle()
  end
  finish(stop.vector == 0xff00)
end
)");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The line break at the end is part of the check: a further cause in the list would make it
    // fail.
    EXPECT_TRUE(contains(r.out, "log: causes interrupt,reselected\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "log: causes phase_mismatch\n")) << r.out;
}

TEST_F(HostProgram, OnlyTheSandboxsLibrariesAreThere) {
    // The main chunk collects the names of whatever should not be there, and on_start reports
    // them, so a failure says which one slipped in and success leaves nothing after "present: ".
    // The raw string hands the escapes to Lua untouched, where \27 is decimal: that string starts
    // like a precompiled chunk. load must return nil for it and still compile text, which the 42
    // from 6 * 7 shows.
    ToolRun r = read_with(R"(
local absent = {}
for _, name in ipairs({"io", "os", "package", "debug", "require", "dofile", "loadfile", "coroutine"}) do
  if _G[name] ~= nil then absent[#absent + 1] = name end
end
if math.random or math.randomseed or string.dump then absent[#absent + 1] = "random or dump" end
local binary = "\27Lua" .. string.rep("\0", 20)
local chunk, why = load(binary)
if chunk ~= nil then absent[#absent + 1] = "binary load" end
local text = load("return 6 * 7")
function on_start()
  log("present: " .. table.concat(absent, ",") .. "; text load gives " .. text())
  finish(#absent == 0, "checked")
end
)");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "log: present: ; text load gives 42\n")) << r.out;
}

TEST_F(HostProgram, PairsWalksKeysInOrderAndGlobalsLastAcrossStops) {
    // Plain Lua leaves the order of pairs open. Here integer keys come first by value and then
    // strings by alphabet, so a table written as zeta, alpha, mid, 3, 1 is walked as 1 3 alpha mid
    // zeta. on_start gives no answer, and the script still starts and reaches a stop. stops
    // belongs to the main chunk and keeps its value between handler calls.
    ToolRun r = read_with(R"(
local stops = 0
function on_start()
  local t = { zeta = 1, alpha = 2, mid = 3, [3] = 4, [1] = 5 }
  local keys = {}
  for k in pairs(t) do keys[#keys + 1] = tostring(k) end
  log("keys " .. table.concat(keys, " "))
  local a, b = {}, function() end
  log(b, a, tostring(a), 7)
end
function on_stop(stop)
  stops = stops + 1
  finish(true, "stops seen: " .. stops)
end
)");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "log: keys 1 3 alpha mid zeta\n")) << r.out;
    // The numbers follow the order in which values are first turned into text. tostring(a) is
    // evaluated as an argument before log runs, so a becomes #1; log then meets b, which becomes
    // #2, and a again, which keeps #1.
    EXPECT_TRUE(contains(r.out, "log: function: #2 table: #1 table: #1 7\n")) << r.out;  // no addresses
    EXPECT_TRUE(contains(r.out, "stops seen: 1")) << r.out;
}

// No clock, no randomness: the same run twice is the same run, and going back (--back)
// reaches over what the host did, its writes being inputs like any other.
TEST_F(HostProgram, TheSameRunGivesTheSameReportAndGoesBackThroughTheHostsActions) {
    take_example("TWO", "two.toml", "two.lua");
    ToolRun first = run("TWO.LIS --bus two.toml --back 20");
    ToolRun second = run("TWO.LIS --bus two.toml --back 20");
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    // The whole report is compared, so an address, a time or an unordered walk that reached it
    // would show up here. Both runs use --back, which brings the state stepped back to into the
    // comparison.
    EXPECT_EQ(first.out, second.out);
    // 20 of its 38 instructions back: before the last reselection the host answered.
    EXPECT_TRUE(contains(first.out, "\n20 instructions before the end:\nDSP=")) << first.out;
}

TEST_F(HostProgram, ItsAnswersAndLogGoIntoTheTrace) {
    assemble_to("READ.LIS", read_file(hosts + "READ.SS"));
    write("read.toml", read_file(hosts + "read.toml"));
    write("read.lua", read_file(hosts + "read.lua"));
    // The second argument sets ZINTU_TRACE for this run, and the trace is then read from that file
    // rather than from stdout.
    ToolRun r = run("READ.LIS --bus read.toml", "ZINTU_TRACE=trace.txt");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string trace = read_file("trace.txt");
    // Two prefixes tell the entries apart: "host log:" for text the program logs, and "host:" with
    // the stop's number for what it answers.
    EXPECT_TRUE(contains(trace, "host log: READ of 16 blocks into the buffer at 0x00020030")) << trace;
    EXPECT_TRUE(contains(trace, "host: stop 1, host read.lua: the chip stays halted")) << trace;
}

// script.relocate: the script runs from its copy, its absolute jumps moved with it.
TEST_F(HostProgram, ARelocatedScriptRunsFromItsCopy) {
    // relocate has to come before address and resume, so that "start" already means the place in
    // the copy. on_stop then checks that the chip halted within 0x1000 bytes above BASE, which
    // would fail if a jump had led back to the first copy.
    write("host.lua", R"(
local BASE = 0x50000
function on_start()
  script.relocate(BASE)
  log(string.format("start now at 0x%x", script.address("start")))
  resume("start")
end
function on_stop(stop)
  finish(stop.vector == 1 and stop.dsp > BASE and stop.dsp < BASE + 0x1000, string.format("DSP 0x%x", stop.dsp))
end
)");
    ToolRun r = run(demo_ + " --host host.lua");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Just the leading digits are compared, since the offset of start within the script depends on
    // the demo listing.
    EXPECT_TRUE(contains(r.out, "log: start now at 0x50")) << r.out;
    EXPECT_TRUE(contains(r.out, "the run ends in success: DSP 0x50")) << r.out;
}

TEST_F(HostProgram, NoAnswerAtAStopEndsTheRunThere) {
    // The handler logs but calls none of resume, idle or finish. That ends the run with status 1,
    // apart from the 5 of a handler that raises an error.
    ToolRun r = read_with("function on_stop(stop) log('seen ' .. stop.number) end\n");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "log: seen 1\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "the host does not answer this stop")) << r.out;
}

// ---- failures: the file, the line and the handler named ----

struct Failure {
    const char* name;
    const char* program;
    // 5 when the Lua fails while running, the main chunk included; 3 when the program cannot be
    // loaded at all.
    int status;
    const char* said;  // on stderr
};

class FailingHost : public HostProgram, public ::testing::WithParamInterface<Failure> {};

TEST_P(FailingHost, EndsTheRunNamingWhere) {
    const Failure& f = GetParam();
    ToolRun r = read_with(f.program);
    EXPECT_EQ(r.status, f.status) << r.out << r.err;
    // The text may stand anywhere in stderr, so some entries leave out the "zintu-run: " in front.
    EXPECT_TRUE(contains(r.err, f.said)) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Failures, FailingHost, ::testing::Values(
    Failure{"ErrorInAHandler", "function on_stop(stop)\n  local x = nil\n  return x.field\nend\n", 5,
            "zintu-run: host.lua:3: on_stop: attempt to index a nil value (local 'x')"},
    Failure{"RunawayHandler", "function on_stop(stop)\n  while true do\n  end\nend\n", 5,
            "zintu-run: host.lua:2: on_stop: runs past 10000000 Lua instructions"},
    Failure{"MemoryPastTheBound",
            "function on_start()\n  local t = {}\n  for i = 1, 100000 do\n    t[i] = string.rep('x', 4096) .. i\n  end\nend\n",
            5, "zintu-run: host.lua:4: on_start: holds more than 64 MiB"},
    Failure{"OneHugeString", "function on_start()\n  local s = string.rep('x', 100 * 1024 * 1024)\nend\n", 5,
            "zintu-run: host.lua:2: on_start: holds more than 64 MiB"},
    Failure{"UnknownRegister", "function on_start()\n  reg.write('NOREG', 1)\nend\n", 5,
            "zintu-run: host.lua:2: on_start: no register NOREG"},
    Failure{"ValueTooWide", "function on_start()\n  reg.write('SXFER', 0x100)\nend\n", 5,
            "host.lua:2: on_start: SXFER takes 8 bits: 256 does not fit"},
    Failure{"AnsweringTwice", "function on_start()\n  idle()\n  resume('start')\nend\n", 5,
            "host.lua:3: on_start: on_start answers twice: idle, then resume"},
    Failure{"ErrorInTheMainChunk", "local t = nil\nlocal x = t.y\n", 5,
            "zintu-run: host.lua:2: the main chunk: attempt to index a nil value"},
    Failure{"SyntaxError", "function on_stop(stop)\n  if then\nend\n", 3, "zintu-run: host.lua:2: unexpected symbol"},
    Failure{"BinaryProgram", "\x1bLua\x54\x00", 3, "attempt to load a binary chunk"}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

TEST_F(HostProgram, ASyntaxErrorIsToldBeforeAnythingRuns) {
    ToolRun r = read_with("function on_start(\n");
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    // A run that had begun would have left some report on stdout.
    EXPECT_EQ(r.out, "");
}

TEST_F(HostProgram, AProgramAndRulesTogetherAreRefused) {
    // The program is empty, yet it counts as given: the clash is between the two options and does
    // not depend on what the Lua defines.
    ToolRun r = read_with("", "--on-int 0xff01=resume:dsp");
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, "--host takes the place of host rules")) << r.err;
}

TEST_F(HostProgram, ABusFilesHostProgramIsFoundBesideIt) {
    take_example("READ", "read.toml", "read.lua");
    // Moving both files away leaves no read.lua in the working directory, so the name must be
    // resolved against the bus file's directory. READ.LIS stays behind. The assertion stops the
    // test if the shell command fails, since the run would then prove nothing.
    ASSERT_EQ(std::system("mkdir -p sub && mv read.toml read.lua sub/"), 0);
    ToolRun r = run("READ.LIS --bus sub/read.toml");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "host sub/read.lua: the run ends in success")) << r.out;
}

// ---- the rules checked whole before the start ----

struct BadRulePart {
    const char* name;
    // The rest of a [[host]] table whose header and on_int the test writes itself.
    const char* rule;
    const char* said;
};

class RuleCheckedBeforeTheStart : public HostProgram, public ::testing::WithParamInterface<BadRulePart> {};

TEST_P(RuleCheckedBeforeTheStart, IsStatusThreeWithItsLine) {
    assemble_to("READ.LIS", read_file(hosts + "READ.SS"));
    write("bus.toml", std::string("[[target]]\nid = 0\n\n[[host]]\non_int = 0x7777\n") + GetParam().rule);
    ToolRun r = run("READ.LIS --bus bus.toml");
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, std::string("bus.toml:4: ") + GetParam().said)) << r.err;
    EXPECT_EQ(r.out, "");
}

// Values and patch addresses may name a label or a register, and the messages say so. resume takes
// a label, so its message speaks of labels alone and names the listing.
INSTANTIATE_TEST_SUITE_P(Rules, RuleCheckedBeforeTheStart, ::testing::Values(
    BadRulePart{"UnknownRegisterWritten", "write = { NOREG = 1 }\nresume = \"dsp\"\n", "no register NOREG to write"},
    BadRulePart{"UnknownNameInAValue", "write = { SXFER = \"nothing + 1\" }\nresume = \"dsp\"\n",
                "write.SXFER = \"nothing + 1\": no label or register nothing"},
    BadRulePart{"PatchAtAMissingLabel", "patch = [ { at = \"nowhere\", value = 0 } ]\nresume = \"dsp\"\n",
                "patch \"nowhere\": no label or register nowhere"},
    BadRulePart{"ResumeAtAMissingLabel", "resume = \"nowhere\"\n", "no label nowhere in READ.LIS"}),
    [](const ::testing::TestParamInfo<BadRulePart>& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu::test
