// Every instruction form, assembled, loaded by the debugger's loader and run on the
// simulated chip: the words the listing carries and what running them does.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "chip/chip_access.h"
#include "chip/register_table.h"
#include "listing/listing_fixture.h"
#include "platform/hardware.h"

namespace zintu::test {
namespace {

// Register numbers as read_register() takes them, not the chip offsets that instruction words
// carry: SRTCHB is number 38 here, while the word for a move to SRTCHB0 names it as 3C, as in
// 783C5A00.
constexpr int SCNTL0 = reg::SCNTL0, SFBR = 25, SRTCHB = 38, TEMP = 39;
// The scripts spell this address out themselves, as in 'ABSOLUTE copy = 0x40000', so a change here
// has to be made in their text too.
constexpr uint32_t copy_area = 0x40000;  // where scripts copy what the test reads back

struct Stop {
    uint8_t dstat = 0, sstat0 = 0;
    // After an INT this holds the instruction's number: INT 4 leaves 4. It is how a test tells
    // which of a script's ends was reached.
    uint32_t dsps = 0;
    // Stays empty when no line of the listing has the address in DSP.
    std::string dsp_line;  // the text of the line DSP points at after the stop
};

// assemble_load_and_run() has to be called first. It fills listing_text_ for words_of(), and it
// leaves the registers and memory as the script left them, which is what the effects of the form
// cases look at.
class AssembledScript : public ListingTest {
protected:
    // Assembles the source, loads its listing with the shipped reset file (the card
    // masters the bus) and runs it from its first line until the chip stops.
    Stop assemble_load_and_run(const std::string& source, uint8_t istat_before = 0) {
        assembler::Assembly a = assembler::assemble(source);
        EXPECT_TRUE(a.errors.empty()) << (a.errors.empty() ? "" : a.errors[0].message);
        listing_text_ = a.listing;
        std::ifstream reset(std::string(ZINTU_DATA_DIR) + "/zt00.rst");
        std::stringstream content;
        content << reset.rdbuf();
        // The reset file has to be in place before load_text() is called, since the listing is
        // loaded together with it.
        write_file("zt00.rst", content.str());
        EXPECT_EQ(load_text(a.listing), 1);
        // Set before the script is started, so that a wait which depends on this bit finds it
        // there on arrival.
        if (istat_before != 0) write_register(reg::ISTAT, istat_before);
        // The script's address has to be in DSP before the DCNTL write that follows. The listing
        // gives offsets from 0, so the first line is turned into the physical address where the
        // loader put it.
        write_register(reg::DSP, physical_of_line(listing.start_line));
        write_register(reg::DCNTL, 0x04);
        Stop stop;
        // Waits for either of the two low ISTAT bits. The limit of 10000 polls keeps a script that
        // never stops from hanging the whole test run; such a script falls through with whatever
        // the registers hold, and the checks on Stop then have to catch it. ISTAT is looked at
        // before time is spent, so a stopped chip costs no further passes.
        for (int polls = 0; polls < 10000 && (read_register(reg::ISTAT) & 0x03) == 0; ++polls) spend_loop_passes(10000);
        stop.dstat = uint8_t(read_register(reg::DSTAT));
        stop.sstat0 = uint8_t(read_register(reg::SSTAT0));
        stop.dsps = read_register(reg::DSPS);
        uint32_t dsp = read_register(reg::DSP);
        // Goes from the last line to the first so that the lowest line at the address wins. In
        // call_and_return INT 1 stops with DSP at 0x10, which belongs both to 'sub:' and to the
        // MOVE below it, and dsp_line ends up as 'sub:'. Lines count from 1, and those without a
        // code address are left out.
        for (int n = listing.line_count; n >= 1; --n)
            if (!listing.line_code_addr[n].is_null() && physical_of_line(n) == dsp) stop.dsp_line = line_text(n);
        return stop;
    }

    // The listing words of the line whose source is `line`.
    std::string words_of(const std::string& line) const {
        std::istringstream in(listing_text_);
        for (std::string l; std::getline(in, l);) {
            // The words start at index 15. An instruction whose first digit is C to F is a memory
            // move with three words, which pushes its source text from index 33 to 42. The length
            // text - 16 leaves out the blank before the source: 33 gives 17 characters, as in
            // '80080000 00000010', and 42 gives 26, as in 'C0000001 00000008 00040001'.
            size_t text = l.size() > 15 && l[15] >= 'C' && l[15] <= 'F' ? 42 : 33;
            if (l.size() > text && l.substr(text) == line) return l.substr(15, text - 16);
        }
        // Not an error in itself: the text can match no expected words, so the comparison fails
        // and shows the reason.
        return "(no such line)";
    }

    std::string listing_text_;
};

struct FormCase {
    const char* name;
    std::string source;
    // Has to equal one line of source exactly, without its newline. If a line occurs twice, the
    // first one in the listing is checked.
    std::string line;   // the line whose words are checked
    std::string words;  // as the listing shows them
    // Gets the values saved at the stop, but may also read registers and memory directly, since
    // the chip is still as the script left it.
    std::function<void(const Stop&)> effect;
};

// The script ends on INT 1 when all went as it should; the effect checks the rest.
void ends_on_int_1(const Stop& s) {
    // The top bit of DSTAT is masked out. The other seven have to be exactly 0x04, so a stop that
    // has a further cause besides the INT fails.
    EXPECT_EQ(s.dstat & 0x7F, 0x04);
    EXPECT_EQ(s.dsps, 1u);
}
// Byte 0 is the lowest: for SRTCHB1 the index is SRTCHB and byte is 1, which shifts the 32-bit
// value right by 8.
uint8_t reg_byte(int index, int byte = 0) { return uint8_t(read_register(index) >> (8 * byte)); }
uint8_t memory_byte(uint32_t physical) { return ListingTest::memory(physical, 1)[0]; }

// The phases stand in the order the target asks for them. st and msg start as 0xFF, so the 0x00
// found in the copies shows that the target's bytes really arrived. A failed selection goes to
// lost and INT 9. That label is at 0x58: nine instructions of two words take 0x48 bytes minus one,
// INT 1 included, and the two memory moves take 12 bytes each, which gives 8 * 8 + 2 * 12 = 88.
const char* const scsi_command =
    "ABSOLUTE copy = 0x40000\n"
    "identify = {0x80}\n"
    "tur_cdb = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}\n"
    "st = {0xFF}\n"
    "msg = {0xFF}\n"
    "start:\n"
    "SELECT ATN 0, lost\n"
    "MOVE 1, identify, WHEN MSG_OUT\n"
    "MOVE 6, tur_cdb, WHEN CMD\n"
    "MOVE 1, st, WHEN STATUS\n"
    "MOVE 1, msg, WHEN MSG_IN\n"
    "CLEAR ACK\n"
    "WAIT DISCONNECT\n"
    "MOVE MEMORY 1, st, copy\n"
    "MOVE MEMORY 1, msg, copy + 1\n"
    "INT 1\n"
    "lost:\n"
    "INT 9\n";

// Relative addresses count from the end of the instruction. In jump_backwards_relative the last
// JUMP ends at 0x18 and back is at 8, so its second word is 8 - 0x18 = FFFFFFF0. In
// register_add_and_add_with_carry 0xF0 + 0x20 leaves 0x10 and a carry, which turns 1 + 1 into 3.
// In the two rows with a TABLE the second entry is addressed by its offset in the table, 8. Where
// a script has a wrong path, that path ends on a different INT number, so ends_on_int_1() notices
// it.
const FormCase form_cases[] = {
    // Register moves.
    {"move_data_to_register", "start:\nMOVE 0x5A TO SRTCHB0\nINT 1\n", "MOVE 0x5A TO SRTCHB0", "783C5A00 00000000",
     [](const Stop& s) { ends_on_int_1(s); EXPECT_EQ(reg_byte(SRTCHB), 0x5A); }},
    {"register_or_data", "start:\nMOVE 0x0F TO SRTCHB1\nMOVE SRTCHB1 | 0x30 TO SRTCHB1\nINT 1\n",
     "MOVE SRTCHB1 | 0x30 TO SRTCHB1", "7A3D3000 00000000",
     [](const Stop& s) { ends_on_int_1(s); EXPECT_EQ(reg_byte(SRTCHB, 1), 0x3F); }},
    {"register_and_data", "start:\nMOVE 0x3C TO SRTCHB0\nMOVE SRTCHB0 AND 0x0F TO SRTCHB0\nINT 1\n",
     "MOVE SRTCHB0 AND 0x0F TO SRTCHB0", "7C3C0F00 00000000",
     [](const Stop& s) { ends_on_int_1(s); EXPECT_EQ(reg_byte(SRTCHB), 0x0C); }},
    {"register_xor_data", "start:\nMOVE 0xFF TO SRTCHB0\nMOVE SRTCHB0 ^ 0x0F TO SRTCHB0\nINT 1\n",
     "MOVE SRTCHB0 ^ 0x0F TO SRTCHB0", "7B3C0F00 00000000",
     [](const Stop& s) { ends_on_int_1(s); EXPECT_EQ(reg_byte(SRTCHB), 0xF0); }},
    {"register_shifts", "start:\nMOVE 0x41 TO SRTCHB0\nMOVE SRTCHB0 SHL TO SRTCHB0\nMOVE 0x41 TO SRTCHB1\nMOVE SRTCHB1 SHR TO SRTCHB1\nINT 1\n",
     "MOVE SRTCHB0 SHL TO SRTCHB0", "793C0000 00000000",
     [](const Stop& s) { ends_on_int_1(s); EXPECT_EQ(reg_byte(SRTCHB), 0x82); EXPECT_EQ(reg_byte(SRTCHB, 1), 0x20); }},
    {"register_add_and_add_with_carry",
     "start:\nMOVE 0xF0 TO SRTCHB0\nMOVE SRTCHB0 + 0x20 TO SRTCHB0\nMOVE 0x01 TO SRTCHB1\nMOVE SRTCHB1 ADDC 0x01 TO SRTCHB1\nINT 1\n",
     "MOVE SRTCHB1 ADDC 0x01 TO SRTCHB1", "7F3D0100 00000000",
     [](const Stop& s) { ends_on_int_1(s); EXPECT_EQ(reg_byte(SRTCHB), 0x10); EXPECT_EQ(reg_byte(SRTCHB, 1), 0x03); }},
    {"sfbr_op_data_to_register", "start:\nMOVE 0x21 TO SFBR\nMOVE SFBR + 1 TO SRTCHB2\nINT 1\n", "MOVE SFBR + 1 TO SRTCHB2",
     "6E3E0100 00000000", [](const Stop& s) { ends_on_int_1(s); EXPECT_EQ(reg_byte(SRTCHB, 2), 0x22); }},
    {"register_op_data_to_sfbr", "start:\nMOVE 0x40 TO SRTCHB3\nMOVE SRTCHB3 | 0x02 TO SFBR\nINT 1\n",
     "MOVE SRTCHB3 | 0x02 TO SFBR", "723F0200 00000000",
     [](const Stop& s) { ends_on_int_1(s); EXPECT_EQ(reg_byte(SFBR), 0x42); }},
    {"copies_through_sfbr", "start:\nMOVE 0x77 TO SRTCHB0\nMOVE SRTCHB0 TO SFBR\nMOVE SFBR TO TEMP1\nINT 1\n",
     "MOVE SFBR TO TEMP1", "6A1D0000 00000000",
     [](const Stop& s) { ends_on_int_1(s); EXPECT_EQ(reg_byte(TEMP, 1), 0x77); }},
    // Transfers of control.
    {"jump_to_label", "start:\nJUMP over\nINT 2\nover:\nINT 1\n", "JUMP over", "80080000 00000010", ends_on_int_1},
    {"jump_relative", "start:\nJUMP REL(over)\nINT 2\nover:\nINT 1\n", "JUMP REL(over)", "80880000 00000008", ends_on_int_1},
    {"jump_backwards_relative", "start:\nJUMP REL(ahead)\nback:\nINT 1\nahead:\nJUMP REL(back)\n", "JUMP REL(back)",
     "80880000 FFFFFFF0", ends_on_int_1},
    {"jump_if_data", "start:\nMOVE 0x21 TO SFBR\nJUMP yes, IF 0x21\nINT 2\nyes:\nINT 1\n", "JUMP yes, IF 0x21",
     "800C0021 00000018", ends_on_int_1},
    {"jump_if_not_data", "start:\nMOVE 0x21 TO SFBR\nJUMP no, IF NOT 0x21\nINT 1\nno:\nINT 2\n", "JUMP no, IF NOT 0x21",
     "80040021 00000018", ends_on_int_1},
    {"jump_if_data_with_mask", "start:\nMOVE 0x2F TO SFBR\nJUMP yes, IF 0x20 MASK 0x0F\nINT 2\nyes:\nINT 1\n",
     "JUMP yes, IF 0x20 MASK 0x0F", "800C0F20 00000018", ends_on_int_1},
    {"call_and_return", "start:\nCALL sub\nINT 1\nsub:\nMOVE 0x33 TO SRTCHB0\nRETURN\n", "CALL sub", "88080000 00000010",
     [](const Stop& s) { ends_on_int_1(s); EXPECT_EQ(reg_byte(SRTCHB), 0x33); EXPECT_EQ(s.dsp_line, "sub:"); }},
    {"return_if_data", "start:\nMOVE 0x05 TO SFBR\nCALL sub\nINT 1\nsub:\nRETURN, IF 0x05\nINT 2\n", "RETURN, IF 0x05",
     "900C0005 00000000", ends_on_int_1},
    {"int_with_condition", "start:\nMOVE 0x01 TO SFBR\nINT 3, IF NOT 0x01\nINT 4, IF 0x01\nINT 2\n", "INT 4, IF 0x01",
     "980C0001 00000004", [](const Stop& s) { EXPECT_EQ(s.dstat & 0x7F, 0x04); EXPECT_EQ(s.dsps, 4u); }},
    {"jump_when_phase", "start:\nSELECT ATN 0, start\nJUMP out, WHEN MSG_OUT\nINT 2\nout:\nINT 1\n",
     "JUMP out, WHEN MSG_OUT", "860B0000 00000018", ends_on_int_1},
    {"jump_if_not_phase_and_data", "start:\nSELECT ATN 0, start\nMOVE 0x00 TO SFBR\nJUMP out, IF NOT CMD AND 0x00\nINT 2\nout:\nINT 1\n",
     "JUMP out, IF NOT CMD AND 0x00", "82060000 00000020", ends_on_int_1},
    // SCSI instructions and block moves.
    {"select_block_moves_and_disconnect", scsi_command, "SELECT ATN 0, lost", "41010000 00000058",
     [](const Stop& s) { ends_on_int_1(s); EXPECT_EQ(memory_byte(copy_area), 0x00); EXPECT_EQ(memory_byte(copy_area + 1), 0x00); }},
    {"block_move_direct_words", scsi_command, "MOVE 6, tur_cdb, WHEN CMD", "0A000006 00000001", ends_on_int_1},
    {"clear_ack_words", scsi_command, "CLEAR ACK", "60000040 00000000", ends_on_int_1},
    {"wait_disconnect_words", scsi_command, "WAIT DISCONNECT", "48000000 00000000", ends_on_int_1},
    {"memory_move_with_offset", scsi_command, "MOVE MEMORY 1, msg, copy + 1", "C0000001 00000008 00040001", ends_on_int_1},
    {"select_timeout", "start:\nSELECT 3, start\nINT 1\n", "SELECT 3, start", "40080000 00000000",
     [](const Stop& s) { EXPECT_EQ(s.sstat0 & 0x20, 0x20); }},
    {"table_indirect_select_and_move",
     "TABLE t\n"
     "disk = ID{0x00, 0x01, 0x00, 0x00}, \\\n"
     "inquiry_data = 36{0x00}, \\\n"
     "message = 1{0xFF}\n"
     "identify = {0x80}\n"
     "inquiry_cdb = {0x12, 0x00, 0x00, 0x00, 0x24, 0x00}\n"
     "st = {0xFF}\n"
     "start:\n"
     "MOVE 0x00 TO SRTCHA0\nMOVE 0x00 TO SRTCHA1\nMOVE 0x03 TO SRTCHA2\nMOVE 0x00 TO SRTCHA3\n"
     "SELECT ATN FROM disk, REL(lost)\n"
     "MOVE 1, identify, WHEN MSG_OUT\n"
     "MOVE 6, inquiry_cdb, WHEN CMD\n"
     "MOVE FROM inquiry_data, WHEN DATA_IN\n"
     "MOVE 1, st, WHEN STATUS\n"
     "MOVE FROM message, WHEN MSG_IN\n"
     "CLEAR ACK\n"
     "WAIT DISCONNECT\n"
     "MOVE MEMORY 36, inquiry_data, 0x40000\n"
     "INT 1\n"
     "lost:\n"
     "INT 9\n",
     "MOVE FROM inquiry_data, WHEN DATA_IN", "19000000 00000008",
     [](const Stop& s) {
         // Checked first because the copy of the data is made just before INT 1; on the way
         // through lost it would not have been made.
         ends_on_int_1(s);
         // The byte at index 4 counts the bytes that follow it: of 36 bytes, 5 are up to and
         // including this one, which leaves 31.
         EXPECT_EQ(memory_byte(copy_area + 4), 31);  // the INQUIRY data's additional length
     }},
    {"table_indirect_select_words", "TABLE t\nd = ID{0x00, 0x01, 0x00, 0x00}, \\\nx = ID{0, 2, 0, 0}\nstart:\nSELECT FROM x, REL(start)\nINT 1\n",
     "SELECT FROM x, REL(start)", "46000008 FFFFFFF8", [](const Stop& s) { EXPECT_EQ(s.sstat0 & 0x20, 0x20); }},
    {"indirect_block_move",
     "ABSOLUTE cdb_copy = 0x40010\n"
     "cdb = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}\n"
     "cdb_pointer = {0x10, 0x00, 0x04, 0x00}\n"
     "identify = {0x80}\n"
     "start:\n"
     "MOVE MEMORY 6, cdb, cdb_copy\n"
     "SELECT ATN 0, start\n"
     "MOVE 1, identify, WHEN MSG_OUT\n"
     "MOVE 6, PTR cdb_pointer, WHEN CMD\n"
     "JUMP good, WHEN STATUS\n"
     "INT 2\n"
     "good:\n"
     "INT 1\n",
     "MOVE 6, PTR cdb_pointer, WHEN CMD", "2A000006 00000006", ends_on_int_1},
    {"set_and_clear_target", "start:\nSET TARGET\nMOVE SCNTL0 TO SFBR\nCLEAR TARGET\nMOVE SFBR TO SRTCHB0\nINT 1\n", "SET TARGET",
     "58000200 00000000", [](const Stop& s) {
         ends_on_int_1(s);
         // SFBR took its copy of SCNTL0 while TARGET was set, and SRTCHB0 received it after the
         // CLEAR. So this byte shows the bit set, and the register itself, read next, shows it
         // cleared again.
         EXPECT_EQ(reg_byte(SRTCHB) & 0x01, 0x01);
         EXPECT_EQ(reg_byte(SCNTL0) & 0x01, 0x00);
     }},
    {"set_and_clear_atn_and_ack", "start:\nSET ATN AND ACK\nCLEAR ATN AND ACK\nINT 1\n", "SET ATN AND ACK", "58000048 00000000",
     ends_on_int_1},
    {"call_relative_and_return_if_not_phase", "start:\nCALL REL(sub)\nINT 1\nsub:\nRETURN, IF NOT CMD\n", "CALL REL(sub)",
     "88880000 00000008", ends_on_int_1},
    {"select_with_relative_alternative", "start:\nSELECT ATN 0, REL(start)\nINT 1\n", "SELECT ATN 0, REL(start)",
     "45010000 FFFFFFF8", [](const Stop& s) { EXPECT_EQ(s.dstat & 0x7F, 0x04); }},
    {"wait_reselect_relative", "start:\nWAIT RESELECT REL(signalled)\nINT 2\nsignalled:\nINT 1\n",
     "WAIT RESELECT REL(signalled)", "54000000 00000008", ends_on_int_1},
    {"wait_reselect_on_sigp", "start:\nWAIT RESELECT signalled\nINT 2\nsignalled:\nINT 1\n", "WAIT RESELECT signalled",
     "50000000 00000010", ends_on_int_1},
};

// gtest finds this by the argument's type and prints the name for a failed case instead of the
// bytes of the struct. It has to stay in the namespace of FormCase.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

// The base already brings in testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would add a second Test base.
class InstructionForm : public AssembledScript, public ::testing::WithParamInterface<FormCase> {};

TEST_P(InstructionForm, AssemblesLoadsAndRuns) {
    const FormCase& c = GetParam();
    // rfind() from position 0 asks whether the line begins with these words. Without the bit,
    // nothing in these scripts would end the wait, and the expected jump to signalled would not
    // happen. A new row gets the bit when its checked line is the wait itself.
    uint8_t istat_before = c.line.rfind("WAIT RESELECT", 0) == 0 ? 0x20 : 0;  // SIGP for the reselect wait
    // The run comes before words_of(), which searches the listing that this call stores.
    Stop stop = assemble_load_and_run(c.source, istat_before);
    EXPECT_EQ(words_of(c.line), c.words);
    c.effect(stop);
}

// The name of each row becomes part of the test's name, so it has to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, InstructionForm, ::testing::ValuesIn(form_cases),
                         [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu::test
