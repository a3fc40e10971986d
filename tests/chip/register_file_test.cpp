/*
 * Runs load_register_file, save_register_file and chip_reset in a temporary folder and checks them
 * from both sides: the text of the files, and the bus accesses and settings that result. The
 * fixture joins the folder, a Harness with the simulated machine and a RecordingBus on that
 * machine, whose log is turned into short strings to compare. The settings in chip and
 * register_files are shared between the tests and the code they call. An operation that shows a
 * box waits for a key, so the callback that inspects the screen and the key that ends the wait are
 * queued before the call.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "chip/chip_access.h"
#include "chip/recording_bus.h"
#include "chip/register_file.h"
#include "chip_window/register_file_dialogs.h"
#include "chip/register_table.h"
#include "sim/engine/siop.h"
#include "support/harness.h"
#include "support/temp_folder.h"

namespace zintu {
namespace {

using test::BusAccess;
using test::Harness;
using test::letter_key;
using test::RecordingBus;
namespace offset = sim::siop_offset;
namespace fs = std::filesystem;

// Each test runs in a fresh directory of its own.
class InTempDir : public test::TempFolder {
public:
    // The order of a directory_iterator is unspecified, so callers compare the names where at most
    // one entry is expected and otherwise just the count.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(path())) names.push_back(e.path().filename().string());
        return names;
    }
};

// The temporary stream is closed at the end of the statement, so the content is in the file before
// the caller goes on to load it. Binary mode passes CR and zero bytes through as given.
void write_file(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
}

// Binary mode keeps line ends as they are on disk, which the search for a CR in a saved file
// depends on.
std::string file_text(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// getline drops the LF, and a final LF adds no empty line, so a dump of 46 ended lines gives
// exactly 46 strings.
std::vector<std::string> file_lines(const std::string& name) {
    std::vector<std::string> lines;
    std::ifstream in(name);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class RegisterFile : public ::testing::Test {
protected:
    // What a load did: the chip's register writes ("w04=05" in memory, "out 304=05" at
    // ports), the DMA channel it programmed ("dma6"), then the settings that changed.
    std::string effect() const {
        // Bus writes come first in log order and the settings last, whatever line of the file set
        // them: with IO_MAP ahead of DSP the result still ends in io=0300. An empty string means
        // that nothing listed here was written and the settings have their default values.
        std::string s;
        auto add = [&s](const std::string& item) { s += (s.empty() ? "" : " ") + item; };
        char item[32];
        for (const BusAccess& a : bus.log) {
            if (a.kind == BusAccess::mem_write) {
                // The card's memory block is subtracted, so the number is the register offset: a
                // write of 05 to card_block + 4 gives "w04=05".
                std::snprintf(item, sizeof item, "w%02x=%02x", a.address - RecordingBus::card_block, a.value);
                add(item);
            } else if (a.kind == BusAccess::port_write && a.address == 0xD6) {
                // 0xD6 is the mode port of the PC's second DMA controller. The low two bits pick
                // one of its channels 4 to 7, so a mode byte ending in binary 10 gives 2 + 4,
                // "dma6".
                add("dma" + std::to_string((a.value & 3) + 4));
            } else if (a.kind == BusAccess::port_write && (a.address < 0xC0 || a.address > 0xDF)) {
                // The other ports from 0xC0 to 0xDF belong to the same DMA controller and are
                // passed over, so that programming a channel leaves one item and not one for every
                // port touched.
                std::snprintf(item, sizeof item, "out %x=%02x", a.address, a.value);
                add(item);
            }
        }
        // A setting shows up here when it differs from its default, so a case that loads SPEED = 1
        // could not be told from one that leaves the speed alone.
        if (register_files.poll_speed != 1) add("speed=" + std::to_string(register_files.poll_speed));
        if (chip.chip_mem_mapped != 1 || chip.chip_base != 0xD800) {
            std::snprintf(item, sizeof item, "%s=%04x", chip.chip_mem_mapped ? "mem" : "io", chip.chip_base);
            add(item);
        }
        return s;
    }

    // Checks the error box of a failed file operation while it waits for its key; the
    // test then asks for message_seen.
    void expect_message(const std::string& line) {
        // Must be called before the operation under test, which does not return until the queued
        // space key ends its wait. The text is captured by value because the callback runs after
        // this method has returned and its argument may be gone.
        h.start_screen();
        h.then([this, line] {
            message_seen = true;
            // Compares as many cells as the expected line has, so text after it goes unnoticed.
            // "ERROR: Can't open file=sub " therefore also matches a box that goes on with a
            // reason in brackets.
            EXPECT_EQ(h.text(5, 25, int(line.size())), line);
            EXPECT_EQ(h.text(6, 25, 21), "Press key to continue");
            EXPECT_EQ(h.attr_at(5, 25), 0x0C);
        });
        h.press(key::space);
    }

    // Members are built in this order and destroyed in reverse: the folder is there before the
    // Harness starts and outlives it, and the bus comes after the Harness because it is attached
    // to its machine.
    InTempDir dir;
    Harness h;
    RecordingBus bus{h.machine()};
    bool message_seen = false;
};

// One load: name becomes the test's suffix, content is the file byte for byte, and effect is the
// string that effect() must return for it.
struct FileCase {
    std::string name;
    std::string content;
    std::string effect;
};

class LoadLines : public RegisterFile, public ::testing::WithParamInterface<FileCase> {};

TEST_P(LoadLines, HaveTheirEffectInFileOrder) {
    write_file("case.rst", GetParam().content);
    load_register_file("case.rst");
    EXPECT_EQ(effect(), GetParam().effect);
}

// Repeats a 23-byte pattern 40 times, 920 bytes in all. The length is given explicitly because the
// pattern starts with a zero byte, at which a C string would already end.
std::string garbage() {
    const unsigned char bytes[] = {0x00, 0xFF, 0x80, '=', '1', '\n', 0xC3, 0x9F, '=', 0x0D, 0xFE, '\n',
                                   0x01, 0x02, '=', '=', 0x7F, 0xE9, '5', '\n', 0x00, 0x00, 0x00};
    std::string s;
    for (int i = 0; i < 40; ++i) s.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return s;
}

// Part of a name can stand for it: MAP acts as IO_MAP, and an empty key as SPEED. Numbers are cut
// to the size of their target: 70000 - 65536 gives speed 4464, and DBC has three bytes, so
// 0xAABBCCDD loses its AA. Wide registers are written low byte first. A line counts up to 255
// characters and the rest is dropped: "SCID = 0x11;" has 12, so 243 blanks reach the limit
// exactly, while after 300 blanks SDID is passed over. Lines act in file order, so DSP goes to
// memory or ports depending on whether IO_MAP came before it.
INSTANTIATE_TEST_SUITE_P(Cases, LoadLines, ::testing::Values(
    FileCase{"sp_is_speed", "SP = 3\n", "speed=3"},
    FileCase{"map_is_io_map", "MAP = 0x300\n", "io=0300"},
    FileCase{"m_is_dma", "M = 6\n", "dma6"},
    FileCase{"ctest_is_ctest0", "CTEST = 5\n", "w14=05"},
    FileCase{"empty_key_is_speed", "= 9\n", "speed=9"},
    FileCase{"lower_case_key_binary_value", "scntl1 = 0b101\n", "w01=05"},
    FileCase{"minus_one_is_its_low_byte", "SCID = -1\n", "w04=ff"},
    FileCase{"no_number_is_zero", "SCID = \n", "w04=00"},
    FileCase{"no_number_at_end_of_file", "SCID =", "w04=00"},
    FileCase{"question_mark", "SCID = ?\n", "w04=3f"},
    FileCase{"octal", "SCID = 017\n", "w04=0f"},
    FileCase{"tab_before_key", "\tSCID = 5\n", ""},
    FileCase{"tab_before_equals", "SCID\t= 5\n", ""},
    FileCase{"tab_after_equals", "SCID =\t5\n", "w04=05"},
    FileCase{"dma_4_does_nothing", "DMA = 4\n", ""},
    FileCase{"dma_takes_the_low_16_bits", "DMA = 0x10007\n", "dma7"},
    FileCase{"nine_letter_key", "SCRIPTPTR = 5\n", ""},
    FileCase{"key_beyond_ten_letters", "SCIDSCIDSCIDX = 5\n", ""},
    FileCase{"unknown_key", "SCRIPT = 5\n", ""},
    FileCase{"no_equals", "SCID 5\n", ""},
    FileCase{"comment_after_blanks", "   ; SCID = 5\n", ""},
    FileCase{"text_between_key_and_equals", "SCID value = 0x21\n", "w04=21"},
    FileCase{"first_equals_counts", "SCID = 5 = 6\n", "w04=05"},
    FileCase{"blanks_before_key", "   SDID = 1\n", "w02=01"},
    FileCase{"saved_register_line", "DCMD   = 0x80;\n", "w27=80"},
    FileCase{"wide_register", "DSP = 0x12345678;\n", "w2c=78 w2d=56 w2e=34 w2f=12"},
    FileCase{"three_byte_register", "DBC = 0xAABBCCDD;\n", "w24=dd w25=cc w26=bb"},
    FileCase{"huge_number_wraps", "SCID = 0x123456789\n", "w04=89"},
    FileCase{"speed_low_16_bits", "SPEED = 70000\n", "speed=4464"},
    FileCase{"negative_speed", "SPEED = -2\n", "speed=-2"},
    FileCase{"saved_io_map_form", "IO_MAP = 0x 300;\n", "io=0300"},
    FileCase{"mem_map", "MEM_MAP = 0xd000;\n", "mem=d000"},
    FileCase{"crlf_lines", "SCID = 0x21;\r\nSDID = 2;\r\n", "w04=21 w02=02"},
    FileCase{"dsp_before_io_map_goes_to_memory", "DSP = 0x100\nIO_MAP = 0x300\n",
             "w2c=00 w2d=01 w2e=00 w2f=00 io=0300"},
    FileCase{"io_map_before_dsp_goes_to_ports", "IO_MAP = 0x300\nDSP = 0x100\n",
             "out 32c=00 out 32d=01 out 32e=00 out 32f=00 io=0300"},
    FileCase{"tail_of_a_long_comment_stays_a_comment",
             ";" + std::string(260, '-') + "SCID = 0x11\nSDID = 2\n", "w02=02"},
    FileCase{"tail_of_a_long_line_is_passed_over",
             "SCID = 0x11;" + std::string(300, ' ') + "SDID = 3\nSXFER = 4\n", "w04=11 w05=04"},
    FileCase{"line_of_exactly_255_characters",
             "SCID = 0x11;" + std::string(243, ' ') + "\nSDID = 2\n", "w04=11 w02=02"},
    FileCase{"binary_garbage", garbage(), ""}),
    [](const auto& info) { return info.param.name; });

// The bytes are written upwards from 1c and read back downwards from 1f, so the low byte is the
// last to be read.
TEST_F(RegisterFile, ARegisterLineIsWrittenThenReadBack) {
    write_file("one.rst", "TEMP = 0x1234;\n");
    load_register_file("one.rst");
    EXPECT_EQ(bus.trace(), "w1c=34 w1d=12 w1e=00 w1f=00 r1f r1e r1d r1c");
    // Index 39 is TEMP, and the low byte of 0x1234 is 0x34. The table is updated by the load
    // itself, without a separate read of the registers.
    EXPECT_EQ(register_table[39].last_low_byte, 0x34);
}

// The names differ in case on disk and in the call, so on a case-sensitive file system the load
// has to look for a matching entry.
TEST_F(RegisterFile, NamesAreFoundWhateverTheirLetterCase) {
    write_file("MIXED.RST", "SCID = 0x21\n");
    load_register_file("mixed.rst");
    EXPECT_EQ(effect(), "w04=21");
}

TEST_F(RegisterFile, SavedFileHoldsHeaderSettingsAndEveryRegister) {
    // These values are put straight into the simulated chip, so the save can get them in no other
    // way than by reading the registers.
    h.machine().siop().write(offset::DCMD, 0x80);
    h.machine().siop().set_reg32(offset::TEMP, 0x00ABCDEF);
    register_files.poll_speed = 7;
    chip.chip_mem_mapped = 0;
    chip.chip_base = 0x300;
    save_register_file("dump.rst");

    std::vector<std::string> lines = file_lines("dump.rst");
    ASSERT_EQ(lines.size(), 46u);
    EXPECT_EQ(lines[0], ";VKM SIOP Register Dump file");
    EXPECT_EQ(lines[1], ";Software version= ZINTUDBG-1.01.00");
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(";(Mon|Tue|Wed|Thu|Fri|Sat|Sun) "
                                                      "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                                      "[ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}")))
        << lines[2];
    EXPECT_EQ(lines[3], ";");
    EXPECT_EQ(lines[4], "IO_MAP = 0x 300;");
    EXPECT_EQ(lines[5], "SPEED = 7;");
    EXPECT_EQ(lines[6], "CTEST0 = 0x0;");
    EXPECT_EQ(lines[7], "CTEST1 = 0xF0;");
    EXPECT_EQ(lines[16], "DCMD   = 0x80;");
    EXPECT_EQ(lines[26], "SCID   = 0x80;");
    // Leading zeros are not written: 0x00ABCDEF comes out as 0xABCDEF.
    EXPECT_EQ(lines[45], "TEMP   = 0xABCDEF;");
    // A mnemonic is padded to six characters, and with " = " the compared start of the line has
    // nine.
    for (int k = 0; k < register_count; ++k)
        EXPECT_EQ(lines[size_t(6 + k)].substr(0, 9), std::string(register_mnemonics[k]) + " = ") << k;
    EXPECT_EQ(file_text("dump.rst").find('\r'), std::string::npos);  // plain LF line ends
}

TEST_F(RegisterFile, SavingReadsTheRegistersInIndexOrder) {
    save_register_file("dump.rst");
    std::string trace = bus.trace();
    // Six single-byte reads of four characters each, blank included, make 24. The last 31
    // characters are eight reads of three characters with seven blanks between them, the two final
    // wide registers.
    EXPECT_EQ(trace.substr(0, 24), "r14 r15 r16 r17 r18 r19 ");
    EXPECT_EQ(trace.substr(trace.size() - 31), "r3f r3e r3d r3c r1f r1e r1d r1c");
    // Saving may read the chip but must not write to it.
    EXPECT_EQ(bus.writes(), "");
}

// The base is padded to four places with blanks, not zeros, so 0x0D0 becomes "  d0" after the 0x.
// The loader has to accept that gap, as its case saved_io_map_form requires.
TEST_F(RegisterFile, MemoryMappingIsSavedWithBlankPadding) {
    chip.chip_base = 0x0D0;
    save_register_file("dump.rst");
    EXPECT_EQ(file_lines("dump.rst")[4], "MEM_MAP = 0x  d0;");
}

TEST_F(RegisterFile, SavingTwiceChangesOnlyTheDateAndTheChangedRegisters) {
    save_register_file("twice.rst");
    std::vector<std::string> first = file_lines("twice.rst");
    h.machine().siop().write(offset::SCID, 0x01);
    save_register_file("twice.rst");
    std::vector<std::string> second = file_lines("twice.rst");
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        if (i == 2) continue;  // the date
        if (i == 26) {
            EXPECT_EQ(second[i], "SCID   = 0x1;");
            continue;
        }
        EXPECT_EQ(first[i], second[i]) << "line " << i;
    }
    // The second save replaces the first file and leaves no working copy or backup beside it.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"twice.rst"});
}

TEST(RegisterFileRoundTrip, LoadingASavedFileRestoresSettingsAndRegisters) {
    InTempDir dir;
    std::vector<std::string> saved;
    {
        Harness h;
        sim::Siop& siop = h.machine().siop();
        siop.write(offset::SCID, 0x47);
        siop.write(offset::SXFER, 0x35);
        siop.set_reg32(offset::TEMP, 0x12345678);
        siop.set_reg32(offset::DBC, 0x00ABCDEF);
        register_files.poll_speed = 12;
        chip.chip_mem_mapped = 0;
        chip.chip_base = 0x300;
        save_register_file("trip.rst");
        saved = file_lines("trip.rst");
    }
    Harness h;
    load_register_file("trip.rst");
    EXPECT_EQ(chip.chip_mem_mapped, 0);
    EXPECT_EQ(chip.chip_base, 0x300);
    EXPECT_EQ(register_files.poll_speed, 12);
    sim::Siop& siop = h.machine().siop();
    EXPECT_EQ(siop.read(offset::SCID), 0x47);
    EXPECT_EQ(siop.read(offset::SXFER), 0x35);
    EXPECT_EQ(siop.reg32(offset::TEMP), 0x12345678u);
    // DBC covers offsets 0x24 to 0x26, and the fourth byte of the 32-bit word is DCMD at 0x27, so
    // the top byte is masked off.
    EXPECT_EQ(siop.reg32(offset::DBC) & 0xFFFFFF, 0xABCDEFu);

    save_register_file("again.rst");
    std::vector<std::string> again = file_lines("again.rst");
    saved.erase(saved.begin() + 2);
    again.erase(again.begin() + 2);
    EXPECT_EQ(again, saved);
}

// One failing call: save chooses between saving and loading, file is the name handed over and line
// the text expected in the box, with its trailing blank.
struct FailedOperation {
    const char* name;
    bool save;
    const char* file;
    const char* line;
};

class FileErrors : public RegisterFile, public ::testing::WithParamInterface<FailedOperation> {};

TEST_P(FileErrors, AreToldInABoxAndChangeNothing) {
    fs::create_directory("sub");
    expect_message(GetParam().line);
    if (GetParam().save) save_register_file(GetParam().file);
    else load_register_file(GetParam().file);
    // The checks of the box run in a callback, so without this a call that showed no box would go
    // through unnoticed.
    EXPECT_TRUE(message_seen);
    EXPECT_EQ(effect(), "");
    // effect() passes over some DMA ports, so the bus writes are checked on their own as well.
    EXPECT_EQ(bus.writes(), "");
    // The failed save must not leave a new file behind, neither here nor inside the folder it was
    // pointed at.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"sub"});
    EXPECT_TRUE(fs::is_empty("sub"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileErrors, ::testing::Values(
    FailedOperation{"load_missing", false, "nofile.rst", "ERROR: Can't find file=nofile.rst "},
    FailedOperation{"load_folder", false, "sub", "ERROR: Can't find file=sub "},
    FailedOperation{"load_empty_name", false, "", "ERROR: Can't find file= "},
    FailedOperation{"save_to_folder", true, "sub", "ERROR: Can't open file=sub "},
    FailedOperation{"save_into_missing_folder", true, "nodir/x.rst", "ERROR: Can't open file=nodir/x.rst "},
    FailedOperation{"save_empty_name", true, "", "ERROR: Can't open file= "}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder, a FIFO or a device is never written over, and the box says why.
class SaveOverNoFile : public RegisterFile, public ::testing::WithParamInterface<const char*> {};

// The kind of file has to be found out before an ordinary open: opening a FIFO for writing waits
// until some process reads it, and here none does, so the test would hang.
TEST_P(SaveOverNoFile, IsRefusedWithTheReason) {
    fs::create_directory("sub");
    ::mkfifo("pipe", 0644);
    expect_message(std::string("ERROR: Can't open file=") + GetParam() + " (not a regular file)");
    save_register_file(GetParam());
    EXPECT_TRUE(message_seen);
    EXPECT_TRUE(fs::is_directory("sub") && fs::is_fifo("pipe"));
    // Just the folder and the FIFO made above: /dev/null lies elsewhere, and the refused save
    // added nothing.
    EXPECT_EQ(dir.entries().size(), 2u);
}

// Test names may not contain slashes, so the device path gets the name "device".
INSTANTIATE_TEST_SUITE_P(Names, SaveOverNoFile, ::testing::Values("sub", "pipe", "/dev/null"),
                         [](const auto& info) { return std::string(info.param[0] == '/' ? "device" : info.param); });

// A disk that fills up: files of this process may not grow beyond a few bytes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // By default SIGXFSZ ends the process. With the signal ignored, a write beyond the limit
        // fails with an error that the save can report, so this has to come before the limit is
        // lowered.
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        // Starts from the old limits and changes the soft one alone. A lowered hard limit could
        // not be raised again by an ordinary process, and the destructor could not restore it.
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Limit and handler apply to the whole process, so both must be put back or later tests would
    // run under them.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    sighandler_t old_handler_;
};

TEST_F(RegisterFile, ASaveThatCannotCompleteKeepsTheOldFileAndSaysSo) {
    write_file("keep.rst", "SCID = 0x21;\n");
    expect_message("ERROR: Can't write file=keep.rst ");
    {
        // The 40 register lines take at least 14 bytes each, 560 in all, so 100 bytes cannot hold
        // the dump. The limit ends with the block, before the old file is checked.
        FileSizeLimit full(100);
        save_register_file("keep.rst");
    }
    EXPECT_TRUE(message_seen);
    EXPECT_EQ(file_text("keep.rst"), "SCID = 0x21;\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.rst"});
}

TEST_F(RegisterFile, ChipResetAppliesTheShippedResetFile) {
    // chip_reset looks for zt00.rst in the current folder, which is empty at the start of the
    // test.
    fs::copy_file(fs::path(ZINTU_DATA_DIR) / "zt00.rst", "zt00.rst");
    chip_reset();
    std::string trace = bus.trace();
    EXPECT_EQ(trace.substr(0, 4), "r17 ");                     // CTEST3 first
    // The reset bit is set and then cleared, and both writes are read back.
    EXPECT_NE(trace.find("w3b=01 r3b w3b=00 r3b"), std::string::npos);  // the software reset
    EXPECT_EQ(chip.chip_mem_mapped, 1);
    EXPECT_EQ(chip.chip_base, 0xD800);
    EXPECT_EQ(register_files.poll_speed, 1);
    EXPECT_TRUE(h.machine().dma().cascade_enabled(5));
    sim::Siop& siop = h.machine().siop();
    EXPECT_TRUE(siop.bus_granted());
    EXPECT_FALSE(siop.running());
    EXPECT_EQ(siop.read(offset::ISTAT), 0x00);  // no stop cause left pending
    EXPECT_EQ(siop.read(offset::SCID), 0x80);
    EXPECT_EQ(siop.read(offset::SCNTL0), 0xC0);
    EXPECT_EQ(siop.read(offset::DMODE), 0x01);
    EXPECT_EQ(register_table[15].last_low_byte, 0x80);  // DSTAT, from the final read of all
}

// Without a zt00.rst the reset says so and applies the shipped values built into the
// program: the chip sees exactly what the shipped file gives it.
TEST_F(RegisterFile, ChipResetWithoutResetFileAppliesTheBuiltInValuesAndSaysSo) {
    fs::copy_file(fs::path(ZINTU_DATA_DIR) / "zt00.rst", "zt00.rst");
    chip_reset();
    std::string from_file = bus.trace();
    fs::remove("zt00.rst");
    // Drops the accesses of the first reset. Otherwise the second trace would hold both runs and
    // could not equal the one kept from the file.
    bus.clear();
    h.start_screen();
    h.then([this] {
        message_seen = true;
        EXPECT_EQ(h.text(5, 25, 32), "ERROR: Can't find file=zt00.rst ");
        EXPECT_EQ(h.text(6, 25, 39), "Reset with the built-in values instead.");
        EXPECT_EQ(h.text(7, 25, 21), "Press key to continue");
    });
    h.press(key::space);
    chip_reset();
    EXPECT_TRUE(message_seen);
    EXPECT_EQ(bus.trace(), from_file);
    EXPECT_TRUE(h.machine().dma().cascade_enabled(5));
    EXPECT_TRUE(h.machine().siop().bus_granted());
}

// The File menu's Load and Save, through the program.
TEST_F(RegisterFile, FileMenuAsksForTheNameAndOffersItAgain) {
    write_file("in.rst", "SCID = 0x42\n");
    h.press({letter_key('f'), letter_key('l')});
    h.then([this] {
        EXPECT_EQ(h.text(5, 4, 33), "Enter name of Register Load file ");
        EXPECT_EQ(h.text(6, 4, 24), "File Name >             ");
        EXPECT_TRUE(h.attr_span(6, 16, 12, 0x71));
    });
    h.type(" in.rst").press(key::enter);  // a blank before the name is no part of it
    // SCID has index 20 in the register window: row 16 + 20 % 8 = 20, column 1 + 10 * 2 + 7 = 28.
    h.then([this] { EXPECT_EQ(h.text(20, 28, 2), "42"); });
    h.press(letter_key('r'));  // save Registers
    h.then([this] {
        EXPECT_EQ(h.text(5, 4, 33), "Enter name of Register Save file ");
        EXPECT_EQ(h.text(6, 4, 24), "File Name > in.rst      ");
        EXPECT_EQ(std::string(register_files.register_file_name), "in.rst");
    });
    // The typed name must replace the offered in.rst, not be added to it, or the next check would
    // find no out.rst.
    h.type("out.rst").press(key::enter);
    h.then([this] { EXPECT_EQ(file_lines("out.rst")[26], "SCID   = 0x42;"); });
    h.run();
}

} // namespace
} // namespace zintu
