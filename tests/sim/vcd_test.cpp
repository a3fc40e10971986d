// The bus's waveform: what the VCD writer puts in the file, and the file of a real run
// read back by an independent reader (gtkwave's vcd2fst and fst2vcd).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "sim/machine/machine.h"
#include "sim/scsi/scsi_bus.h"
#include "sim/vcd_reader.h"
#include "sim/watch/vcd_writer.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace zintu::test {
namespace {

using sim::BusLines;
using sim::ChipView;
using sim::VcdWriter;
namespace line = sim::scsi_line;

VcdFile written(const std::function<void(VcdWriter&)>& feed) {
    TempFolder folder;
    std::string why;
    {
        std::unique_ptr<VcdWriter> w = VcdWriter::create("w.vcd", why);
        EXPECT_NE(w, nullptr) << why;
        if (w == nullptr) return {};
        feed(*w);
    }
    return read_vcd(read_file("w.vcd"));
}

TEST(VcdWriter, DeclaresTheBusAndTheChipAndStartsFromNothingAsserted) {
    VcdFile f = written([](VcdWriter&) {});
    EXPECT_EQ(f.timescale, "1ns");
    std::map<std::string, int> expected = {
        {"scsi.BSY", 1}, {"scsi.SEL", 1}, {"scsi.RST", 1}, {"scsi.ATN", 1}, {"scsi.MSG", 1}, {"scsi.C_D", 1},
        {"scsi.I_O", 1}, {"scsi.REQ", 1}, {"scsi.ACK", 1}, {"scsi.DB", 8}, {"scsi.DBP", 1}, {"siop.phase", 3},
        {"siop.ISTAT", 8}, {"siop.DSTAT", 8}, {"siop.SSTAT0", 8}, {"siop.DSP", 32}};
    EXPECT_EQ(f.widths, expected);
    EXPECT_EQ(f.initial.size(), expected.size());
    for (const VcdChange& c : f.initial) EXPECT_EQ(c.value, 0u) << c.name;
    EXPECT_TRUE(f.changes.empty());
}

// Each change is written once, at its time in ns; what did not change is not written
// again, and a time before the last one written is taken as the last one.
TEST(VcdWriter, WritesEachChangeOnceAtItsTimeInNanoseconds) {
    uint64_t counted = 0;
    VcdFile f = written([&](VcdWriter& w) {
        w.lines_changed(2, BusLines{line::bsy | line::sel, 0x81, false});
        w.lines_changed(2, BusLines{line::bsy | line::sel, 0x81, false});  // nothing new
        w.lines_changed(3, BusLines{line::bsy | line::msg | line::cd | line::req, 0x80, false});
        w.chip_changed(3, ChipView{0x08, 0x80, 0, 0x20008});
        w.chip_changed(1, ChipView{0x09, 0x84, 0, 0x20010});  // earlier: at the time last written
        counted = w.changes_written();
    });
    std::vector<std::string> lines;
    for (const VcdChange& c : f.changes)
        lines.push_back(std::to_string(c.time) + " " + c.name + "=" + std::to_string(c.value));
    std::vector<std::string> expected = {
        "2000 scsi.BSY=1", "2000 scsi.SEL=1", "2000 scsi.DB=129", "2000 scsi.DBP=1",
        "3000 scsi.SEL=0", "3000 scsi.MSG=1", "3000 scsi.C_D=1", "3000 scsi.DB=128",
        "3000 scsi.DBP=0", "3000 siop.phase=6",
        "3100 scsi.REQ=1",  // the phase and the data are on the lines before REQ
        "3100 siop.ISTAT=8", "3100 siop.DSTAT=128", "3100 siop.DSP=131080",
        "3100 siop.ISTAT=9", "3100 siop.DSTAT=132", "3100 siop.DSP=131088"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(counted, expected.size());
}

// DBP is the odd parity of the data while someone holds the bus, released on a free bus.
TEST(VcdWriter, ParityIsOddWhileTheBusIsHeldAndReleasedWhenFree) {
    VcdFile f = written([](VcdWriter& w) {
        w.lines_changed(1, BusLines{line::bsy, 0x00, false});  // no bit set: parity set
        w.lines_changed(2, BusLines{line::bsy, 0x01, false});  // one bit: parity clear
        w.lines_changed(3, BusLines{line::bsy, 0x03, false});
        w.lines_changed(4, BusLines{0, 0x03, false});          // bus free
    });
    std::vector<VcdChange> parity = f.of("scsi.DBP");
    ASSERT_EQ(parity.size(), 4u);
    EXPECT_EQ(parity[0].value, 1u);
    EXPECT_EQ(parity[1].value, 0u);
    EXPECT_EQ(parity[2].value, 1u);
    EXPECT_EQ(parity[3].value, 0u);
    EXPECT_EQ(parity[3].time, 4000u);
}

TEST(VcdWriter, AFileThatCannotBeWrittenIsRefusedWithWhy) {
    std::string why;
    EXPECT_EQ(VcdWriter::create("/nonexistent-folder/w.vcd", why), nullptr);
    EXPECT_NE(why.find("cannot be opened for writing"), std::string::npos) << why;
}

// ---- a real run's waveform ----

class RunWaveform : public ::testing::Test {
protected:
    RunWaveform() {
        std::ofstream("zt00.rst", std::ios::binary) << read_file(std::string(ZINTU_DATA_DIR) + "/zt00.rst");
        ToolRun r = run_tool(std::string(ZINTU_RUN_BINARY) + " " + ZINTU_DATA_DIR + "/DEMO.LIS --expect-int 1 --vcd demo.vcd");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        text = read_file("demo.vcd");
        vcd = read_vcd(text);
    }
    TempFolder folder_;
    std::string text;
    VcdFile vcd;
};

// Every signal's changes, as an independent reader takes them: the file converted to
// the viewer's own format and back gives the same values at the same times.
TEST_F(RunWaveform, AnIndependentReaderReadsEveryChange) {
    ToolRun convert = run_tool("vcd2fst demo.vcd demo.fst && fst2vcd -f demo.fst -o back.vcd");
    ASSERT_EQ(convert.status, 0) << convert.err;
    VcdFile back = read_vcd(read_file("back.vcd"));
    EXPECT_EQ(back.widths, vcd.widths);
    auto all_of = [](const VcdFile& f, const std::string& name) {
        std::vector<std::pair<uint64_t, uint32_t>> out;
        for (const auto* list : {&f.initial, &f.changes})
            for (const VcdChange& c : *list)
                if (c.name == name) out.emplace_back(c.time, c.value);
        return out;
    };
    for (const auto& [name, width] : vcd.widths) EXPECT_EQ(all_of(back, name), all_of(vcd, name)) << name;
    EXPECT_GT(vcd.changes.size(), 1000u);
}

} // namespace
} // namespace zintu::test

namespace zintu::test {
namespace {

// The bus's moments in the file, in order: the scsi lines that changed at each time,
// as "BSY+", "REQ-", "DB=81" (the parity line left out), and the lines after them.
struct Moment {
    uint64_t ns = 0;
    std::string changes;
    std::map<std::string, uint32_t> lines;
};

std::vector<Moment> bus_moments(const VcdFile& f) {
    std::vector<Moment> moments;
    std::map<std::string, uint32_t> lines;
    for (const VcdChange& c : f.initial)
        if (c.name.rfind("scsi.", 0) == 0 && c.name != "scsi.DBP") lines[c.name.substr(5)] = c.value;
    for (const VcdChange& c : f.changes) {
        if (c.name.rfind("scsi.", 0) != 0 || c.name == "scsi.DBP") continue;
        std::string name = c.name.substr(5);
        if (moments.empty() || moments.back().ns != c.time) moments.push_back(Moment{c.time, "", {}});
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X", c.value);
        std::string change = name == "DB" ? "DB=" + std::string(hex) : name + (c.value ? "+" : "-");
        Moment& m = moments.back();
        m.changes += (m.changes.empty() ? "" : " ") + change;
        lines[name] = c.value;
        m.lines = lines;
    }
    return moments;
}

bool has(const Moment& m, const std::string& change) { return (" " + m.changes + " ").find(" " + change + " ") != std::string::npos; }

// The first selection of the example (the disk at ID 0, by the chip at ID 7, with ATN):
// arbitration, SEL with both IDs, the initiator's BSY released, the target's BSY, SEL
// released, then MESSAGE OUT with REQ.
TEST_F(RunWaveform, TheSelectionGoesInTheProtocolsOrder) {
    std::vector<Moment> m = bus_moments(vcd);
    size_t k = 0;
    while (k < m.size() && !has(m[k], "BSY+")) ++k;
    ASSERT_LT(k + 6, m.size());
    EXPECT_EQ(m[k].changes, "BSY+ DB=80");
    EXPECT_EQ(m[k + 1].changes, "SEL+ ATN+ DB=81");
    EXPECT_EQ(m[k + 2].changes, "BSY-");
    EXPECT_EQ(m[k + 3].changes, "BSY+");
    EXPECT_EQ(m[k + 4].changes, "SEL-");
    EXPECT_TRUE(has(m[k + 5], "MSG+") && has(m[k + 5], "C_D+") && !has(m[k + 5], "REQ+")) << m[k + 5].changes;
    EXPECT_EQ(m[k + 5].lines["I_O"], 0u);
    EXPECT_EQ(m[k + 6].changes, "REQ+") << "the phase first, then REQ";
    for (size_t j = k; j < k + 6; ++j) EXPECT_LT(m[j].ns, m[j + 1].ns) << "every edge its own time";
}

// The INQUIRY command: in COMMAND phase every byte is a whole handshake, REQ, ACK with
// the byte on the lines, REQ released, ACK released.
TEST_F(RunWaveform, EachCommandByteIsAWholeHandshake) {
    std::vector<Moment> m = bus_moments(vcd);
    auto in_command = [](const Moment& x) {
        return x.lines.at("BSY") && !x.lines.at("MSG") && x.lines.at("C_D") && !x.lines.at("I_O");
    };
    size_t k = 0;
    while (k < m.size() && !in_command(m[k])) ++k;
    ASSERT_LT(k, m.size());
    std::string edges;
    std::vector<uint32_t> bytes;
    for (; k < m.size() && in_command(m[k]); ++k) {
        for (const char* e : {"REQ+", "ACK+", "REQ-", "ACK-"})
            if (has(m[k], e)) edges += std::string(edges.empty() ? "" : " ") + e;
        if (has(m[k], "ACK+")) bytes.push_back(m[k].lines.at("DB"));
    }
    std::string one = "REQ+ ACK+ REQ- ACK-";
    EXPECT_EQ(edges, one + " " + one + " " + one + " " + one + " " + one + " " + one);
    EXPECT_EQ(bytes, (std::vector<uint32_t>{0x12, 0x00, 0x00, 0x00, 0x24, 0x00}));
}

// The end of the first command: COMMAND COMPLETE in MESSAGE IN, the chip's ACK held
// until CLEAR ACK, released, and only then the target's BSY: bus free, every line
// released.
TEST_F(RunWaveform, TheDisconnectComesAfterTheLastAckIsReleased) {
    std::vector<Moment> m = bus_moments(vcd);
    size_t free_at = 0;
    for (size_t k = 1; k < m.size(); ++k)
        if (has(m[k], "BSY-") && !m[k].lines.at("SEL") && m[k - 1].lines.at("MSG") && m[k - 1].lines.at("I_O")) {
            free_at = k;
            break;
        }
    ASSERT_GE(free_at, 4u);
    EXPECT_EQ(m[free_at - 1].changes, "ACK-");
    EXPECT_EQ(m[free_at - 2].changes, "REQ-");
    EXPECT_EQ(m[free_at - 3].changes, "ACK+");
    EXPECT_TRUE(has(m[free_at - 4], "REQ+")) << m[free_at - 4].changes;
    EXPECT_EQ(m[free_at - 4].lines.at("DB"), 0x00u) << "COMMAND COMPLETE";
    for (const auto& [name, value] : m[free_at].lines) {
        if (name != "DB") {
            EXPECT_EQ(value, 0u) << name << " after bus free";
        }
    }
    EXPECT_LT(m[free_at - 3].ns + 1000, m[free_at - 1].ns) << "CLEAR ACK is an instruction of its own";
}

TEST(WaveformOfSeveralListings, IsRefused) {
    TempFolder folder;
    ToolRun r = run_tool(std::string(ZINTU_RUN_BINARY) + " " + ZINTU_DATA_DIR + "/DEMO.LIS " + ZINTU_DATA_DIR +
                         "/DEMO.LIS --vcd w.vcd");
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("a waveform (--vcd or ZINTU_VCD) is written for one listing only"), std::string::npos) << r.err;
}

} // namespace
} // namespace zintu::test

namespace zintu::test {
namespace {

// The debugger's setting: ZINTU_VCD names the file; one that cannot be written stops the
// start, as an unusable trace file does.
TEST(WaveformSetting, ZintuVcdNamesTheFileAndAnUnwritableOneIsRefused) {
    ::setenv("ZINTU_VCD", "/nonexistent-folder/bus.vcd", 1);
    sim::MachineSettings s = sim::settings_from_environment();
    ::unsetenv("ZINTU_VCD");
    EXPECT_EQ(s.vcd_file, "/nonexistent-folder/bus.vcd");
    std::vector<std::string> problems = sim::check_machine_settings(s);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("zintu: waveform file /nonexistent-folder/bus.vcd cannot be opened for writing", 0), 0u)
        << problems[0];
}

} // namespace
} // namespace zintu::test
