// data/DISC.LIS, the example of a disconnecting target: run as the README has it, from
// data/ on the shipped bus description, and on variants of that disk, where the
// messages it sends and a move that spans a disconnect are what the README says.
#include <fstream>
#include <regex>
#include <vector>

#include "batch/zintu_run_fixture.h"

namespace zintu::test {
namespace {

const std::string data_dir = ZINTU_DATA_DIR;

TEST_F(ZintuRun, DisconnectExampleRunsGreenFromDataOnTheShippedBus) {
    ToolRun r = run_tool("(cd " + data_dir + " && " + ZINTU_RUN_BINARY + " DISC.LIS --bus bus-example.toml)");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(count_of(r.out, "resumed at"), 2u) << r.out;  // gone after the command and after 4 blocks
    EXPECT_TRUE(contains(r.out, "the run ends in success")) << r.out;
}

// The messages the disk sent, in order, as the trace names them.
std::vector<std::string> messages_in(const std::string& trace) {
    static const std::regex message_in("message in from ID 0: ([^\n]*)");
    std::vector<std::string> names;
    for (std::sregex_iterator m(trace.begin(), trace.end(), message_in), end; m != end; ++m)
        names.push_back((*m)[1]);
    return names;
}

struct DiskVariant {
    const char* name;
    const char* setting;  // a line of bus-example.toml, and what it becomes
    const char* instead;
    std::vector<std::string> messages;
};

void PrintTo(const DiskVariant& v, std::ostream* os) { *os << v.name; }

const DiskVariant variants[] = {
    {"as_shipped", "", "",
     {"SDTR period 25 offset 8", "DISCONNECT", "IDENTIFY LUN 0", "SAVE DATA POINTERS", "DISCONNECT", "IDENTIFY LUN 0",
      "COMMAND COMPLETE"}},
    {"restoring_pointers", "restore_pointers = false", "restore_pointers = true",
     {"SDTR period 25 offset 8", "DISCONNECT", "IDENTIFY LUN 0", "RESTORE POINTERS", "SAVE DATA POINTERS", "DISCONNECT",
      "IDENTIFY LUN 0", "RESTORE POINTERS", "COMMAND COMPLETE"}},
};

class DisconnectingDisk : public ZintuRun, public ::testing::WithParamInterface<DiskVariant> {};

std::string shipped_bus_with(const std::string& setting, const std::string& instead) {
    std::string bus = read_file(data_dir + "/bus-example.toml");
    if (!setting.empty()) {
        size_t at = bus.find(setting);
        EXPECT_NE(at, std::string::npos) << setting;
        if (at != std::string::npos) bus.replace(at, setting.size(), instead);
    }
    return bus;
}

TEST_P(DisconnectingDisk, SendsTheMessagesTheReadmeNames) {
    const DiskVariant& v = GetParam();
    std::ofstream("bus.toml", std::ios::binary) << shipped_bus_with(v.setting, v.instead);
    std::ofstream("DISC.LIS", std::ios::binary) << read_file(data_dir + "/DISC.LIS");
    ToolRun r = run("DISC.LIS --bus bus.toml", "ZINTU_TRACE=trace.txt");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(messages_in(read_file("trace.txt")), v.messages);
}

INSTANTIATE_TEST_SUITE_P(Variants, DisconnectingDisk, ::testing::ValuesIn(variants),
                         [](const ::testing::TestParamInfo<DiskVariant>& i) { return std::string(i.param.name); });

// Two blocks a connection: the first 4-block move runs into the disconnect.
TEST_F(ZintuRun, AMoveSpanningADisconnectEndsInAPhaseMismatch) {
    std::ofstream("bus.toml", std::ios::binary)
        << shipped_bus_with("disconnect_blocks = 4 ", "disconnect_blocks = 2 ");
    std::ofstream("DISC.LIS", std::ios::binary) << read_file(data_dir + "/DISC.LIS");
    ToolRun r = run("DISC.LIS --bus bus.toml");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "SSTAT0=0x80")) << r.out;
    EXPECT_TRUE(contains(r.out, "MOVE FROM first_half, WHEN DATA_IN")) << r.out;
}

} // namespace
} // namespace zintu::test
