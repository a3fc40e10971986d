// The chip's trace file: one line per instruction in the script language's words, the
// bus phases and the bytes moved, each line on disk as soon as it happens.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sim/script_rig.h"
#include "sim/engine/instruction_text.h"
#include "sim/watch/script_trace.h"
#include "support/temp_folder.h"

namespace zintu::test {
namespace {

using namespace words;

// Opens the file afresh and copies its whole stream buffer, so each call gives what is in the file
// at that moment, even while the machine still has it open. A file that cannot be opened gives an
// empty string, which the comparison after it then reports.
std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Trace, TellsEachInstructionThePhasesAndTheBytes) {
    TempFolder folder;
    sim::MachineSettings settings;
    settings.trace_file = folder / "chip.trace";
    ScriptRig rig(Path::memory, settings);
    rig.bytes(data_base, {0x80});
    rig.bytes(data_base + 0x10, {0x00, 0, 0, 0, 0, 0});  // TEST UNIT READY
    // Each instruction here is two words, so the addresses in the trace go up by 8, from
    // 0x00020000 to 0x00020040 for the nine of them. INT 2 compares the status byte just received
    // with 0x00; the target sends 00, so the trace says "not taken" and the script goes on to INT
    // 1.
    rig.words(script_base, {select_atn(0x01), 0, move_when(msg_out, 1), data_base, move_when(command, 6),
                            data_base + 0x10, move_when(status, 1), data_base + 0x80, int_if_not_data(0), 2,
                            move_when(msg_in, 1), data_base + 0x88, clear_ack, 0, wait_disconnect, 0, int_always, 1});
    rig.start(script_base);
    ASSERT_TRUE(rig.run_to_stop());
    // Everything is in the file while the machine still stands.
    EXPECT_EQ(file_text(settings.trace_file),
              "00020000  41010000 00000000  SELECT ATN ID mask 0x01, 0x00000000\n"
              "          bus: MSG_OUT\n"
              "00020008  0e000001 00021000  MOVE 1 WHEN MSG_OUT from 0x00021000\n"
              "          sent 1 byte: 80\n"
              "          bus: CMD\n"
              "00020010  0a000006 00021010  MOVE 6 WHEN CMD from 0x00021010\n"
              "          sent 6 bytes: 00 00 00 00 00 00\n"
              "          bus: STATUS\n"
              "00020018  0b000001 00021080  MOVE 1 WHEN STATUS to 0x00021080\n"
              "          received 1 byte: 00\n"
              "          bus: MSG_IN\n"
              "00020020  98040000 00000002  INT 0x00000002 IF NOT DATA 0x00\n"
              "          not taken\n"
              "00020028  0f000001 00021088  MOVE 1 WHEN MSG_IN to 0x00021088\n"
              "          received 1 byte: 00\n"
              "00020030  60000040 00000000  CLEAR ACK\n"
              "          bus: free\n"
              "00020038  48000000 00000000  WAIT DISCONNECT\n"
              "00020040  98080000 00000001  INT 0x00000001\n"
              "          stop: DSTAT 0x84 (DMA FIFO empty, interrupt instruction)\n");
}

// A move cut short by the target: its bytes came before the phase it changed to.
TEST(Trace, TellsTheBytesOfAMoveCutShortBeforeThePhaseChange) {
    TempFolder folder;
    sim::MachineSettings settings;
    settings.trace_file = folder / "chip.trace";
    // Fewer than the 36 bytes the target sends, so the line must show sixteen of them and then
    // "...", while its count still says 36.
    settings.trace_bytes = 16;
    ScriptRig rig(Path::memory, settings);
    rig.bytes(data_base, {0x80});
    // Byte 4 of the CDB is the allocation length: 0x24 is 36. The script's DATA IN move asks for
    // 40, so the target changes to STATUS with four bytes still wanted, and the chip stops on a
    // phase mismatch.
    rig.bytes(data_base + 0x10, {0x12, 0, 0, 0, 0x24, 0});  // INQUIRY, 36 bytes
    rig.words(script_base, {select_atn(0x01), 0, move_when(msg_out, 1), data_base, move_when(command, 6),
                            data_base + 0x10, move_when(data_in, 40), data_base + 0x100});
    rig.start(script_base);
    ASSERT_TRUE(rig.run_to_stop());
    std::string trace = file_text(settings.trace_file);
    // One unbroken string is searched for, so the order is tested as well as the text: the
    // instruction, its bytes, the new phase, the stop. The 0x28 in the first word is the 40 asked
    // for, not the 36 received.
    EXPECT_NE(trace.find("00020018  09000028 00021100  MOVE 40 WHEN DATA_IN to 0x00021100\n"
                         "          received 36 bytes: 00 00 02 02 1f 00 00 00 5a 49 4e 54 55 20 20 20 ...\n"
                         "          bus: STATUS\n"
                         "          stop: SSTAT0 0x80 (phase mismatch)\n"),
              std::string::npos)
        << trace;
}

TEST(Trace, NotesCopiesAndWhatTheProgramDidToTheChip) {
    TempFolder folder;
    sim::MachineSettings settings;
    settings.trace_file = folder / "chip.trace";
    ScriptRig rig(Path::memory, settings);
    // MOVE MEMORY takes three words, so WAIT RESELECT stands at 0x0002000c and not at 0x00020008.
    // The count 36 is the 0x24 in the low bits of the first word.
    rig.words(script_base, {memory_move(36), data_base, data_base + 0x100, wait_reselect, 0});
    rig.start(script_base);
    // Nothing reselects the chip, so this run ends with WAIT RESELECT still waiting and the abort
    // has something to stop.
    rig.run(1000);
    rig.abort();
    // Setting and clearing the bit is one event in the trace: the two writes to SCNTL1 give a
    // single "SCSI RST" line, and the two to DCNTL below a single "software reset".
    rig.set(SCNTL1, 0x08);
    rig.set(SCNTL1, 0x00);
    rig.set(DCNTL, 0x01);
    rig.set(DCNTL, 0x00);
    EXPECT_EQ(file_text(settings.trace_file),
              "00020000  c0000024 00021000 00021100  MOVE MEMORY 36 from 0x00021000 to 0x00021100\n"
              "          copied 36 bytes\n"
              "0002000c  50000000 00000000  WAIT RESELECT 0x00000000\n"
              "          stop: aborted\n"
              "          SCSI RST\n"
              "          software reset\n");
}

TEST(Trace, AppendsToWhatTheFileHeld) {
    TempFolder folder;
    std::string path = folder / "chip.trace";
    // The unnamed stream is closed at the end of this statement, so the line is in the file before
    // the rig opens it.
    std::ofstream(path) << "earlier\n";
    sim::MachineSettings settings;
    settings.trace_file = path;
    ScriptRig rig(Path::memory, settings);
    // The CALL at 0x00020008 goes to script_base + 0x20, which is word 8 of this list, the RETURN
    // 0x90080000; the four zero words only fill the gap. The RETURN is not reached, as the test
    // takes two single steps.
    rig.words(script_base, {0x7E3C0100, 0, 0x88080000, script_base + 0x20, 0, 0, 0, 0, 0x90080000, 0});
    rig.start(script_base, true);
    rig.run(10);
    // With single step on, a start runs one instruction and stops with DSTAT 0x88. The second
    // start therefore takes its address from DSP, which the first step left at 0x00020008.
    rig.start(rig.get32(DSP), true);
    rig.run(10);
    EXPECT_EQ(file_text(path),
              "earlier\n"
              "00020000  7e3c0100 00000000  MOVE SRTCHB0 + 0x01 TO SRTCHB0\n"
              "          SRTCHB0 = 0x01\n"
              "          stop: DSTAT 0x88 (DMA FIFO empty, single step)\n"
              "00020008  88080000 00020020  CALL 0x00020020\n"
              "          to 0x00020020\n"
              "          stop: DSTAT 0x88 (DMA FIFO empty, single step)\n");
}

// What table-indirect and indirect moves and a table SELECT read, every byte of a
// transfer up to the trace's length, and the stops by the names of their bits.
TEST(Trace, TellsWhatIndirectFormsReadAndEveryByteUpToItsLength) {
    TempFolder folder;
    sim::MachineSettings settings;
    settings.trace_file = folder / "chip.trace";
    ScriptRig rig(Path::memory, settings);
    constexpr uint32_t table = data_base + 0x200;
    // Table entries are two words, so they lie 8 bytes apart: the ID word at offset 0, then count
    // and address pairs from offset 8. The 0x01 in bits 16 to 23 of the ID word is the same mask
    // select_atn(0x01) would carry.
    rig.words(table, {0x00010000, 0, 1, data_base, 6, data_base + 0x10, 40, data_base + 0x100});
    rig.words(data_base + 0x300, {data_base + 0x100});  // where the indirect move finds its address
    rig.bytes(data_base, {0x80});
    rig.bytes(data_base + 0x10, {0x12, 0, 0, 0, 0x24, 0});  // INQUIRY, 36 bytes
    // The table forms add their offset to SRTCHA, so it must hold the table's address before the
    // start. MSG_OUT's offset 8 gives 0x00021200 + 8 = 0x00021208, the address the trace must
    // name.
    rig.set32(SRTCHA, table);
    rig.words(script_base, {select_atn_table(0), 0, move_table_when(msg_out), 8, move_table_when(command), 16,
                            move_indirect_when(data_in, 40), data_base + 0x300});
    rig.start(script_base);
    ASSERT_TRUE(rig.run_to_stop());
    std::string trace = file_text(settings.trace_file);
    // The parts are looked for one by one, so each is tested for being there with its own lines in
    // order, but not for its place among the others.
    for (const char* part : {
             "SELECT ATN FROM SRTCHA+0x0, 0x00000000\n"
             "          table entry at 0x00021200: ID word 0x00010000\n",
             "MOVE FROM SRTCHA+0x8 WHEN MSG_OUT\n"
             "          table entry at 0x00021208: count 1, address 0x00021000\n"
             "          sent 1 byte: 80\n",
             "MOVE FROM SRTCHA+0x10 WHEN CMD\n"
             "          table entry at 0x00021210: count 6, address 0x00021010\n",
             "MOVE 40 WHEN DATA_IN through 0x00021300\n"
             "          address at 0x00021300: 0x00021100\n"
             "          received 36 bytes: 00 00 02 02 1f 00 00 00 5a 49 4e 54 55 20 20 20 ",
             "\n          bus: STATUS\n"
             "          stop: SSTAT0 0x80 (phase mismatch)\n"})
        EXPECT_NE(trace.find(part), std::string::npos) << part << "\nin\n" << trace;
    // All 36 bytes of the INQUIRY data, none left out.
    size_t at = trace.find("received 36 bytes:");
    // Without this stop a missing line would leave npos in `at`, and the arithmetic below would
    // cut the text at a meaningless place.
    ASSERT_NE(at, std::string::npos);
    // 18 is the length of "received 36 bytes:". What follows up to the line's end is the bytes
    // alone, each as a space and two hex digits, hence 36 * 3 = 108 characters.
    std::string bytes = trace.substr(at + 18, trace.find('\n', at) - at - 18);
    EXPECT_EQ(bytes.size(), 36u * 3) << bytes;
    EXPECT_EQ(bytes.find("..."), std::string::npos) << bytes;
}

TEST(Trace, ShowsTheBytesOfATransferUpToItsSetting) {
    // Zero is a limit of its own: no byte is shown, yet the count and the "..." remain. With 3 the
    // line shows 12 00 00 and then "...".
    for (uint32_t shown : {0u, 3u}) {
        TempFolder folder;
        sim::MachineSettings settings;
        settings.trace_file = folder / "chip.trace";
        settings.trace_bytes = shown;
        ScriptRig rig(Path::memory, settings);
        rig.bytes(data_base, {0x80});
        rig.bytes(data_base + 0x10, {0x12, 0, 0, 0, 0x24, 0});
        rig.words(script_base, {select_atn(0x01), 0, move_when(msg_out, 1), data_base, move_when(command, 6),
                                data_base + 0x10});
        rig.start(script_base);
        // The script has no INT at its end, so the test runs for a fixed time. The line it looks
        // for is written when the CDB goes out, and what happens afterwards does not matter.
        rig.run(1000);
        std::string trace = file_text(settings.trace_file);
        const char* want = shown == 0 ? "          sent 6 bytes: ...\n" : "          sent 6 bytes: 12 00 00 ...\n";
        EXPECT_NE(trace.find(want), std::string::npos) << trace;
    }
}

// One row: up to three instruction words and the text they must give. The third word counts for
// MOVE MEMORY, the one three-word instruction here; the other rows pass 0. The name becomes part
// of the test's name, so it may hold only letters, digits and underscores.
struct DescribeCase {
    const char* name;
    uint32_t w1, w2, w3;
    const char* text;
};

class Describe : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(Describe, SaysWhatTheWordsDo) {
    const DescribeCase& c = GetParam();
    EXPECT_EQ(sim::describe_instruction(c.w1, c.w2, c.w3), c.text);
}

// The phase is in bits 24 to 26 of the first word: 0x2B ends in 3, STATUS, and 0x19 in 1, DATA_IN.
// Relative addresses are signed 24-bit numbers, so 0xFFFFF0 is 0x1000000 - 0x10 below zero and
// reads REL(-0x10). In 0x8F0E0F01 the low byte 0x01 is the data and the byte above it, 0x0F, the
// mask.
INSTANTIATE_TEST_SUITE_P(Words, Describe, ::testing::Values(
    DescribeCase{"move_table", 0x19000000, 8, 0, "MOVE FROM SRTCHA+0x8 WHEN DATA_IN"},
    DescribeCase{"move_indirect", 0x2B000001, 0x21000, 0, "MOVE 1 WHEN STATUS through 0x00021000"},
    DescribeCase{"move_with", 0x00000004, 0x21000, 0, "MOVE 4 WITH DATA_OUT from 0x00021000"},
    DescribeCase{"all_zero", 0, 0, 0, "MOVE 0: illegal"},
    DescribeCase{"select_table_relative", 0x47000010, 0xA4, 0, "SELECT ATN FROM SRTCHA+0x10, REL(+0xa4)"},
    DescribeCase{"wait_reselect", 0x50000000, 0x20400, 0, "WAIT RESELECT 0x00020400"},
    DescribeCase{"set_atn_ack", 0x58000048, 0, 0, "SET ATN AND ACK"},
    DescribeCase{"clear_target", 0x60000200, 0, 0, "CLEAR TARGET"},
    DescribeCase{"move_data_to_register", 0x78130000, 0, 0, "MOVE 0x00 TO SRTCHA3"},
    DescribeCase{"register_to_sfbr", 0x72340000, 0, 0, "MOVE DMODE | 0x00 TO SFBR"},
    DescribeCase{"shift", 0x693C0000, 0, 0, "MOVE SFBR SHL TO SRTCHB0"},
    DescribeCase{"jump_relative_when", 0x838B0000, 0xFFFFF0, 0, "JUMP REL(-0x10) WHEN STATUS"},
    DescribeCase{"call_if_phase_and_data", 0x8F0E0F01, 0x20000, 0, "CALL 0x00020000 IF MSG_IN AND DATA 0x01 MASK 0x0f"},
    DescribeCase{"return_if_not", 0x90020000, 0, 0, "RETURN IF NOT DATA_OUT"},
    DescribeCase{"breakpoint", 0x98080000, 0xFFFFFFFF, 0, "INT 0xffffffff"},
    DescribeCase{"memory_move", 0xC0000024, 0x30013, 0x40000, "MOVE MEMORY 36 from 0x00030013 to 0x00040000"},
    DescribeCase{"illegal_transfer", 0xA8080000, 0, 0, "illegal transfer-control opcode"},
    DescribeCase{"illegal_class_three", 0xC8000000, 0, 0, "illegal instruction"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu::test
