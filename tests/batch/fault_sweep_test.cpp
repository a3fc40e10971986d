// zintu-run --sweep as a script engineer runs it: a small READ driver on a one-disk bus,
// whose sweep shows every outcome (a BUSY it retries, a timeout it reports, a
// disconnect its host spins on, a medium error it ignores), then the table, the JSON and
// JUnit reports, shards, kinds and the exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "batch/zintu_run_fixture.h"

namespace zintu::test {
namespace {

// Reads block 0 into a buffer that starts 0xEE. BUSY is retried; any other status is
// taken as done (the driver's fault a medium error shows). Its host spins on an
// unexpected disconnect, as a driver that waits for a reselection that never comes.
const std::string reader_source =
    "; expect: int 0x10\n"
    "identify = {0x80}\n"
    "read_cdb = {0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}\n"
    "scsi_status = {0xFF}\n"
    "msg_byte = {0xFF}\n"
    "buffer = 512{0xEE}\n"
    "start:\n"
    "SELECT ATN 0, bad\n"
    "MOVE 1, identify, WHEN MSG_OUT\n"
    "MOVE 10, read_cdb, WHEN CMD\n"
    "JUMP status, WHEN STATUS\n"
    "MOVE 512, buffer, WHEN DATA_IN\n"
    "status:\n"
    "MOVE 1, scsi_status, WHEN STATUS\n"
    "JUMP retry, IF 0x08\n"
    "MOVE 1, msg_byte, WHEN MSG_IN\n"
    "CLEAR ACK\n"
    "WAIT DISCONNECT\n"
    "INT 0x10\n"
    "retry:\n"
    "MOVE 1, msg_byte, WHEN MSG_IN\n"
    "CLEAR ACK\n"
    "WAIT DISCONNECT\n"
    "JUMP start\n"
    "bad:\n"
    "INT 0x20\n"
    "spin:\n"
    "JUMP spin\n";

const std::string reader_bus =
    "[[target]]\n"
    "id = 0\n"
    "[[target.fault]]\n"  // the file's own faults are left out of every run of a sweep
    "kind = \"no-answer\"\n"
    "times = 5\n"
    "[[host]]\n"
    "on_stop = \"unexpected-disconnect\"\n"
    "resume = \"spin\"\n";

// The chip checks parity on what the target sends, as a driver sets it up (the shipped
// zt00.rst leaves SCNTL0 bit 3 clear).
const std::string parity_checked = "SCNTL0 = 0xC8;\n";

struct Row {
    const char* fault;
    const char* point;
    const char* outcome;
};

const std::string command = "ID 0 command 1 READ(10) block 0, ";

// The whole sweep of the reader, in its order.
const Row reader_rows[] = {
    {"busy", "selection", "recovered"},
    {"no-answer", "selection", "failed cleanly"},
    {"parity", "MSG_OUT (1 byte)", "failed cleanly"},
    {"disconnect", "MSG_OUT (1 byte)", "hung"},
    {"bus-reset", "MSG_OUT (1 byte)", "failed cleanly"},
    {"parity", "CMD (10 bytes)", "data differs"},  // CHECK CONDITION 0B/47/00, taken as done
    {"disconnect", "CMD (10 bytes)", "hung"},
    {"bus-reset", "CMD (10 bytes)", "failed cleanly"},
    {"parity", "DATA_IN (512 bytes)", "failed cleanly"},
    {"disconnect", "DATA_IN (512 bytes)", "hung"},
    {"bus-reset", "DATA_IN (512 bytes)", "failed cleanly"},
    {"parity", "STATUS (1 byte)", "failed cleanly"},
    {"disconnect", "STATUS (1 byte)", "hung"},
    {"bus-reset", "STATUS (1 byte)", "failed cleanly"},
    {"parity", "MSG_IN (1 byte)", "failed cleanly"},
    {"disconnect", "MSG_IN (1 byte)", "hung"},
    {"bus-reset", "MSG_IN (1 byte)", "failed cleanly"},
    {"medium-error", "", "data differs"},
    {"write-protect", "", "recovered"},
};

class FaultSweep : public ZintuRun {
protected:
    void SetUp() override {
        std::ofstream("bus.toml", std::ios::binary) << reader_bus;
        std::ofstream("parity.txt", std::ios::binary) << parity_checked;
        assemble_to("READER.LIS", reader_source);
    }

    static ToolRun sweep(const std::string& arguments = "", const std::string& environment = "") {
        return run("READER.LIS --bus bus.toml --sweep --max-instructions 20000 --registers parity.txt " + arguments,
                   environment);
    }

    static nlohmann::json json_of(const ToolRun& r) {
        nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
        EXPECT_TRUE(j.is_object()) << r.out << r.err;
        return j;
    }

    static std::vector<size_t> indexes(const nlohmann::json& report) {
        std::vector<size_t> found;
        if (report.is_object())
            for (const auto& run : report["sweep"]) found.push_back(run["index"].get<size_t>());
        return found;
    }
};

// The line of the table that names this fault at this point, or "".
std::string table_line(const std::string& table, const Row& row) {
    std::string where = command + row.point;
    if (*row.point == '\0') where = "ID 0 command 1 READ(10) block 0 ";
    size_t at = 0;
    while (at < table.size()) {
        size_t end = table.find('\n', at);
        std::string line = table.substr(at, end - at);
        at = end == std::string::npos ? table.size() : end + 1;
        if (line.rfind(std::string(row.fault) + " ", 0) == 0 && contains(line, where)) return line;
    }
    return "";
}

TEST_F(FaultSweep, EachFaultAtEachPointEndsInItsOutcome) {
    ToolRun r = sweep();
    EXPECT_EQ(r.status, 1) << r.err;  // runs hung and one differs silently
    EXPECT_TRUE(contains(r.out, "Fault sweep of READER.LIS on bus.toml: 19 runs\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "fault-free run: INT 0x10; stopped by line 19: INT 0x10\n")) << r.out;
    for (const Row& row : reader_rows) {
        std::string line = table_line(r.out, row);
        EXPECT_TRUE(contains(line, std::string(" ") + row.outcome + " ")) << row.fault << " " << row.point << "\n" << r.out;
    }
    EXPECT_EQ(count_of(r.out, "ID 0 command 1"), std::size(reader_rows));
    // What differs, and how the others ended, in the table's own words.
    EXPECT_TRUE(contains(table_line(r.out, reader_rows[17]), "memory differs at 0x20020-0x2022f (513 bytes, from scsi_status)"))
        << r.out;
    EXPECT_TRUE(contains(table_line(r.out, reader_rows[1]), "SCSI stop: selection timeout (SSTAT0 0x20)")) << r.out;
    EXPECT_TRUE(contains(table_line(r.out, reader_rows[3]), "instruction limit reached")) << r.out;
    EXPECT_TRUE(contains(r.out, "sweep: 19 runs: 2 recovered, 10 failed cleanly, 5 hung, 2 data differs\n")) << r.out;
}

TEST_F(FaultSweep, JsonAndJunitCarryARunEach) {
    ToolRun r = sweep("--report json --junit sweep.xml -j 3");
    EXPECT_EQ(r.status, 1) << r.err;
    nlohmann::json j = json_of(r);
    ASSERT_EQ(j["sweep"].size(), std::size(reader_rows));
    EXPECT_EQ(j["points"], 19);
    EXPECT_EQ(j["passed"], false);
    EXPECT_EQ(j["counts"]["hung"], 5);
    EXPECT_EQ(j["fault_free"]["passed"], true);
    for (size_t k = 0; k < std::size(reader_rows); ++k) {
        const nlohmann::json& run = j["sweep"][k];
        EXPECT_EQ(run["index"], k);
        EXPECT_EQ(run["fault"], reader_rows[k].fault);
        EXPECT_EQ(run["outcome"], reader_rows[k].outcome) << run.dump();
        EXPECT_EQ(run["target"], 0);
        EXPECT_EQ(run["command"], 1);
        EXPECT_TRUE(run["run"].is_object());
    }
    EXPECT_EQ(j["sweep"][8]["phase"], "DATA_IN");
    EXPECT_TRUE(j["sweep"][0]["phase"].is_null());
    EXPECT_EQ(j["sweep"][17]["blocks"], nlohmann::json::array({0, 0}));
    std::string xml = read_file("sweep.xml");
    EXPECT_EQ(count_of(xml, "<testcase "), std::size(reader_rows));
    EXPECT_TRUE(contains(xml, "tests=\"19\" failures=\"7\" errors=\"0\"")) << xml;
    EXPECT_TRUE(contains(xml, "name=\"READER.LIS: medium-error at ID 0 command 1 READ(10) block 0\"")) << xml;
}

TEST_F(FaultSweep, ShardsDivideTheSweepWithoutOverlap) {
    for (unsigned count : {1u, 3u, 7u, 25u}) {
        std::multiset<size_t> all;
        for (unsigned k = 1; k <= count; ++k) {
            ToolRun r = sweep("--report json --shard " + std::to_string(k) + "/" + std::to_string(count));
            nlohmann::json j = json_of(r);
            EXPECT_EQ(j["points"], 19);
            for (size_t index : indexes(j)) all.insert(index);
        }
        ASSERT_EQ(all.size(), 19u) << count << " shards";
        for (size_t index = 0; index < 19; ++index) EXPECT_EQ(all.count(index), 1u) << index << " of " << count;
    }
}

TEST_F(FaultSweep, BazelsShardVariablesNameTheShardUnlessTheCommandLineDoes) {
    std::vector<size_t> second = indexes(json_of(sweep("--report json --shard 2/3")));
    ASSERT_FALSE(second.empty());
    ToolRun bazel = sweep("--report json", "TEST_TOTAL_SHARDS=3 TEST_SHARD_INDEX=1 TEST_SHARD_STATUS_FILE=shard.status");
    EXPECT_EQ(indexes(json_of(bazel)), second);
    struct stat st;
    EXPECT_EQ(::stat("shard.status", &st), 0);  // told Bazel the test shards
    ToolRun given = sweep("--report json --shard 2/3", "TEST_TOTAL_SHARDS=3 TEST_SHARD_INDEX=0");
    EXPECT_EQ(indexes(json_of(given)), second);
    ToolRun wrong = sweep("", "TEST_TOTAL_SHARDS=3 TEST_SHARD_INDEX=3");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(contains(wrong.err, "TEST_SHARD_INDEX=3")) << wrong.err;
}

TEST_F(FaultSweep, KindsNarrowTheSweepAndTheStatusFollowsItsOutcomes) {
    struct Case {
        const char* kinds;
        size_t runs;
        int status;  // 0 only when nothing hung or differs
    } cases[] = {
        {"busy,no-answer", 2, 0}, {"write-protect", 1, 0}, {"parity", 5, 1},
        {"bus-reset,busy", 6, 0}, {"disconnect", 5, 1},    {"medium-error", 1, 1},
    };
    for (const Case& c : cases) {
        ToolRun r = sweep(std::string("--report json --sweep-kinds ") + c.kinds);
        EXPECT_EQ(r.status, c.status) << c.kinds << "\n" << r.err;
        nlohmann::json j = json_of(r);
        ASSERT_EQ(j["sweep"].size(), c.runs) << c.kinds;
        for (const auto& run : j["sweep"])
            EXPECT_TRUE(contains(c.kinds, run["fault"].get<std::string>())) << c.kinds << ": " << run["fault"];
    }
}

TEST_F(FaultSweep, CommandLinesASweepCannotTakeAreRefused) {
    assemble_to("OTHER.LIS", reader_source);
    struct Case {
        const char* arguments;
        const char* said;
    } cases[] = {
        {"READER.LIS --bus bus.toml --shard 1/2", "--shard goes with --sweep only"},
        {"READER.LIS --bus bus.toml --sweep-kinds parity", "--sweep-kinds goes with --sweep only"},
        {"READER.LIS --bus bus.toml --sweep --shard 0/2", "--shard: '0/2' is not K/N"},
        {"READER.LIS --bus bus.toml --sweep --shard 3/2", "--shard: '3/2' is not K/N"},
        {"READER.LIS --bus bus.toml --sweep --shard 2", "--shard: '2' is not K/N"},
        {"READER.LIS --bus bus.toml --sweep --sweep-kinds parity,smoke", "names 'smoke', which is not a fault kind"},
        {"READER.LIS --bus bus.toml --sweep --sweep-kinds parity,", "names '', which is not a fault kind"},
        {"READER.LIS OTHER.LIS --bus bus.toml --sweep", "a sweep takes one listing"},
        {"READER.LIS --sweep", "a sweep needs a bus description"},
        {"READER.LIS --bus bus.toml --sweep --vcd bus.vcd", "--vcd does not go with --sweep"},
    };
    for (const Case& c : cases) {
        ToolRun r = run(c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments;
        EXPECT_TRUE(contains(r.err, c.said)) << c.arguments << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.arguments;
    }
}

TEST_F(FaultSweep, AFaultFreeRunThatFailsStopsTheSweep) {
    std::string source = reader_source;
    source.replace(source.find("expect: int 0x10"), 16, "expect: int 0x11");
    assemble_to("WRONG.LIS", source);
    ToolRun r = run("WRONG.LIS --bus bus.toml --sweep");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "the fault-free run does not pass (expected 0x11, got 0x10")) << r.err;
    EXPECT_FALSE(contains(r.out, "Fault sweep of")) << r.out;
}

// A writer on an image: the user's image is never written (each run has a copy, gone
// afterwards), and a WRITE that a medium error keeps from the disk is a disk that
// differs.
TEST_F(FaultSweep, DiskImagesAreCopiesAndTheirBlocksAreCompared) {
    std::string image(64 * 512, '\0');
    std::ofstream("disk.img", std::ios::binary) << image;
    std::ofstream("image.toml", std::ios::binary) << "[[target]]\nid = 0\nimage = \"disk.img\"\nblocks = 64\n";
    std::string source = reader_source;
    source.replace(source.find("0x28, 0x00, 0x00, 0x00, 0x00, 0x00"), 34, "0x2A, 0x00, 0x00, 0x00, 0x00, 0x03");
    source.replace(source.find("DATA_IN"), 7, "DATA_OUT");
    assemble_to("WRITER.LIS", source);
    std::filesystem::create_directory("tmp");
    ToolRun r = run("WRITER.LIS --bus image.toml --sweep --sweep-kinds medium-error,write-protect,busy -j 2",
                    "TMPDIR=$PWD/tmp");
    EXPECT_EQ(r.status, 1) << r.err;
    std::string medium = r.out.substr(std::min(r.out.find("medium-error "), r.out.size()));
    medium = medium.substr(0, medium.find('\n'));
    EXPECT_TRUE(contains(medium, "WRITE(10) block 3")) << r.out;
    EXPECT_TRUE(contains(medium, "data differs")) << r.out;
    EXPECT_TRUE(contains(medium, "disk ID 0 block 3 differs")) << r.out;
    EXPECT_EQ(count_of(r.out, " recovered "), 1u) << r.out;  // busy, retried
    EXPECT_EQ(count_of(r.out, "write-protect "), 1u);
    EXPECT_EQ(read_file("disk.img"), image);  // the user's image is as it was
    EXPECT_TRUE(std::filesystem::is_empty("tmp"));  // and the copies are gone
}

// The host goes with every run: the shipped READ driver's Lua host judges each fault's
// end; a host program that fails at a fault is an outcome of its own.
TEST_F(FaultSweep, EveryRunHasTheHostAndAFailingHostFailsTheSweep) {
    for (const char* name : {"READ.SS", "read.toml", "read.lua"})
        std::ofstream(name, std::ios::binary) << read_file(std::string(ZINTU_DATA_DIR) + "/hosts/" + name);
    assemble_to("READ.LIS", read_file("READ.SS"));
    ToolRun r = run("READ.LIS --bus read.toml --sweep --sweep-kinds busy,write-protect");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "failed cleanly  host read.lua ended the run in failure: status 0x08")) << r.out;
    EXPECT_TRUE(contains(r.out, "sweep: 2 runs: 1 recovered, 1 failed cleanly, 0 hung, 0 data differs\n")) << r.out;

    std::ofstream("fragile.lua", std::ios::binary) << "function on_stop(stop)\n"
                                                      "  if stop.sstat0 ~= 0 then error('a SCSI stop') end\n"
                                                      "  finish(true, 'done')\n"
                                                      "end\n";
    ToolRun fragile = sweep("--host fragile.lua --sweep-kinds busy,no-answer");
    EXPECT_EQ(fragile.status, 1) << fragile.err;
    EXPECT_TRUE(contains(table_line(fragile.out, reader_rows[1]), " host failed ")) << fragile.out;
    EXPECT_TRUE(contains(fragile.out, "sweep: 2 runs: 1 recovered, 0 failed cleanly, 0 hung, 0 data differs, 1 host failed\n"))
        << fragile.out;
}

TEST_F(FaultSweep, OfTheShippedScriptNamesThePathsItDoesNotRecoverFrom) {
    std::ofstream("parity.txt", std::ios::binary) << parity_checked;
    ToolRun r = run(std::string(ZINTU_DATA_DIR) + "/DISC.LIS --bus " + ZINTU_DATA_DIR +
                    "/bus-example.toml --sweep --registers parity.txt");
    EXPECT_EQ(r.status, 0) << r.err;  // nothing hangs, nothing differs silently
    EXPECT_TRUE(contains(r.out, "ID 0 command 1 READ(10) blocks 0-7, DATA_IN (2048 bytes) failed cleanly  SCSI stop: "
                                "parity error (SSTAT0 0x01)"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "sweep: 19 runs: 1 recovered, 18 failed cleanly, 0 hung, 0 data differs")) << r.out;
}

} // namespace
} // namespace zintu::test
