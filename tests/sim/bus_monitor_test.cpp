// What a monitor of the SCSI bus hears: every change of the lines, and the protocol
// events of a connection in their order, stamped with the bus's time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/scsi/bus_monitor.h"
#include "sim/scsi/scsi_disk.h"
#include "sim/scsi_initiator.h"

namespace zintu::sim {
namespace {

using Bytes = std::vector<uint8_t>;
using test::TestInitiator;

// Each event as one short line, so a connection reads as a list.
std::string describe(const BusEvent& e) {
    // Initiator first, then target: "7>0" is ID 7 addressing ID 0. A reselection keeps this order
    // although the target starts it.
    auto ids = [&] { return std::to_string(e.initiator) + ">" + std::to_string(e.target); };
    // There is no default label, so a compiler that checks switches over enums can point out a
    // kind added later.
    switch (e.kind) {
    case BusEventKind::arbitration: return "arbitration " + std::to_string(e.initiator);
    case BusEventKind::selection: return "selection " + ids() + (e.attention ? " ATN" : "");
    case BusEventKind::selection_timeout: return "timeout " + ids();
    case BusEventKind::reselection: return "reselection " + ids();
    case BusEventKind::phase: return std::string("phase ") + std::to_string(int(e.phase));
    // Only the length is kept, not the bytes. Direction is seen from the initiator: a command sent
    // is "out 6", inquiry data received is "in 36".
    case BusEventKind::transfer: return (e.inbound ? "in " : "out ") + std::to_string(e.bytes.size());
    case BusEventKind::message: return (e.inbound ? "msg in " : "msg out ") + e.text;
    case BusEventKind::disconnect: return "disconnect";
    case BusEventKind::bus_free: return "bus free";
    case BusEventKind::bus_reset: return "reset";
    case BusEventKind::fault: return "fault " + e.text;
    }
    // Reached only by a value that matches no case; without it the function would end without a
    // return value, which is undefined.
    return "?";
}

// Line changes and events go to separate lists, so their order relative to each other is not kept.
// Both add to times, which therefore cannot be indexed alongside either list.
class Recorder final : public BusMonitor {
public:
    void lines_changed(uint64_t time, const BusLines& now) override {
        lines.push_back(now);
        times.push_back(time);
    }
    void event(uint64_t time, const BusEvent& e) override {
        events.push_back(describe(e));
        times.push_back(time);
    }
    std::vector<BusLines> lines;
    std::vector<std::string> events;
    std::vector<uint64_t> times;
};

class Monitored : public ::testing::Test {
protected:
    Monitored() {
        // The disk is attached before the monitor is set, so whatever attaching does to the bus is
        // not recorded.
        bus.attach(0, disk);
        bus.set_monitor(&recorder);
    }
    ScsiBus bus;
    ScsiDisk disk{std::make_unique<MemoryDisk>(64)};
    Recorder recorder;
    TestInitiator initiator{bus};
};

TEST_F(Monitored, AConnectionIsToldAsItsEventsInOrder) {
    bus.set_time(1234);
    // Stamps taken before the connection are dropped, so the final loop judges those of the
    // connection alone.
    recorder.times.clear();
    // 0xC0 is IDENTIFY (0x80) with the disconnect privilege (0x40) and LUN 0. The next five bytes
    // are an SDTR message, so both travel in one transfer, "out 6". The disk's answer of offset 0
    // means asynchronous transfer.
    initiator.run(0, {0xC0, 0x01, 0x03, 0x01, 25, 8}, {0x12, 0, 0, 0, 36, 0});
    EXPECT_EQ(recorder.events, (std::vector<std::string>{
        "arbitration 7", "selection 7>0 ATN", "phase 6", "msg out IDENTIFY LUN 0 (disconnect allowed)",
        "msg out SDTR period 25 offset 8", "out 6", "phase 7", "msg in SDTR period 25 offset 0", "in 5",
        "phase 2", "out 6", "phase 1", "in 36", "phase 3", "in 1", "phase 7", "msg in COMMAND COMPLETE",
        "in 1", "bus free"}));
    for (uint64_t t : recorder.times) EXPECT_EQ(t, 1234u);
}

// Every byte is a REQ and an ACK going up and down: the monitor sees each edge, and
// what it is told is always the bus as SBCL and SBDL show it.
TEST_F(Monitored, EveryLineChangeIsToldAndTheLastIsTheBusAsItIs) {
    recorder.lines.clear();
    ASSERT_TRUE(bus.select(0x01, TestInitiator::own_id_mask, false));
    ASSERT_EQ(initiator.send(ScsiPhase::command, {0x00, 0, 0, 0, 0, 0}), 6u);
    ASSERT_EQ(initiator.receive(ScsiPhase::status, 1), Bytes{0x00});
    int req_rises = 0;
    // Starts at 1 because each entry is compared with the one before it; a REQ already up in entry
    // 0 is therefore not counted as a rise.
    for (size_t k = 1; k < recorder.lines.size(); ++k) {
        EXPECT_NE(recorder.lines[k], recorder.lines[k - 1]) << "only changes are told";
        if ((recorder.lines[k].control & scsi_line::req) && !(recorder.lines[k - 1].control & scsi_line::req))
            ++req_rises;
    }
    EXPECT_EQ(req_rises, 7 + 1 - 1) << "a REQ for each of 7 bytes, the first already up at the selection";
    ASSERT_FALSE(recorder.lines.empty());
    EXPECT_EQ(recorder.lines.back().control, bus.control_lines());
    EXPECT_EQ(recorder.lines.back().data, bus.data_lines());
}

TEST_F(Monitored, SelectionTimeoutAndResetAreEvents) {
    // Mask 0x08 is bit 3, so target 3, and only ID 0 is attached. SEL and the IDs stay on the bus
    // after the failed call, 0x80 for the initiator and 0x08 for the target making 0x88, until
    // end_selection releases them. That release adds no event to the list below.
    EXPECT_FALSE(bus.select(0x08, TestInitiator::own_id_mask, false));
    EXPECT_EQ(recorder.lines.back().control, scsi_line::sel);
    EXPECT_EQ(recorder.lines.back().data, 0x88);
    bus.end_selection();
    EXPECT_EQ(recorder.lines.back().control, 0);
    ASSERT_TRUE(bus.select(0x01, TestInitiator::own_id_mask, false));
    // Only the line changes are cleared. The events are kept, so the list below covers the timeout
    // as well as the reset.
    recorder.lines.clear();
    bus.reset();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"arbitration 7", "selection 7>3", "timeout 7>3",
                                                         "arbitration 7", "selection 7>0", "phase 2", "reset",
                                                         "bus free"}));
    ASSERT_EQ(recorder.lines.size(), 2u);
    EXPECT_TRUE(recorder.lines[0].reset);
    EXPECT_EQ(recorder.lines[1], BusLines{});
}

TEST_F(Monitored, RemovingTheMonitorStopsTheTelling) {
    bus.set_monitor(nullptr);
    // Counted after the monitor is removed, so that only what the connection might add is
    // measured.
    size_t told = recorder.events.size() + recorder.lines.size();
    initiator.run(0, {}, {0x00, 0, 0, 0, 0, 0});
    EXPECT_EQ(recorder.events.size() + recorder.lines.size(), told);
}

struct NameCase {
    const char* name;
    Bytes message;
    const char* text;
};

class MessageNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(MessageNames, NameTheMessage) {
    EXPECT_TRUE(message_complete(GetParam().message));
    EXPECT_EQ(message_name(GetParam().message), GetParam().text);
}

// 0x83 is IDENTIFY for LUN 3 with bit 0x40 clear, so the text says nothing of disconnecting. A
// code without a name, 0x35, is shown in hexadecimal.
INSTANTIATE_TEST_SUITE_P(Messages, MessageNames, ::testing::Values(
    NameCase{"SaveDataPointers", {0x02}, "SAVE DATA POINTERS"},
    NameCase{"Disconnect", {0x04}, "DISCONNECT"},
    NameCase{"IdentifyWithoutPrivilege", {0x83}, "IDENTIFY LUN 3"},
    NameCase{"SimpleQueueTag", {0x20, 7}, "SIMPLE QUEUE TAG 7"},
    NameCase{"Wide", {0x01, 2, 3, 1}, "WDTR width 1"},
    NameCase{"Unknown", {0x35}, "MESSAGE 0x35"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageComplete, WaitsForTheLengthAnExtendedMessageGives) {
    EXPECT_FALSE(message_complete({}));
    EXPECT_FALSE(message_complete({0x01}));
    // The length byte 3 counts the bytes after it, so the whole message takes five; here the last,
    // the offset, is still to come. A queue tag likewise needs its second byte.
    EXPECT_FALSE(message_complete({0x01, 3, 1, 25}));
    EXPECT_FALSE(message_complete({0x20}));
}

} // namespace
} // namespace zintu::sim
