// The bus's waveform: what the VCD writer puts in the file, and the file of a real run
// read back by an independent reader (gtkwave's vcd2fst and fst2vcd).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "sim/scsi_bus.h"
#include "sim/vcd_reader.h"
#include "sim/vcd_writer.h"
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
        "3000 scsi.SEL=0", "3000 scsi.MSG=1", "3000 scsi.C_D=1", "3000 scsi.REQ=1", "3000 scsi.DB=128",
        "3000 scsi.DBP=0", "3000 siop.phase=6",
        "3000 siop.ISTAT=8", "3000 siop.DSTAT=128", "3000 siop.DSP=131080",
        "3000 siop.ISTAT=9", "3000 siop.DSTAT=132", "3000 siop.DSP=131088"};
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
