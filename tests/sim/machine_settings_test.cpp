/*
 * Checks how environment variables become MachineSettings and how those settings are held against
 * the file system before a machine starts. The first tests set variables, call
 * settings_from_environment and compare fields or warning texts. The later ones mostly hand
 * settings to check_machine_settings, which returns problems as lines of text and creates a
 * missing image, and some go on to build a Machine and look at its disk. The environment belongs
 * to the whole process, so the fixtures clear it around the tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "sim/machine/machine.h"
#include "sim/scsi_initiator.h"
#include "support/temp_folder.h"

namespace zintu::sim {
namespace {

// A variable that a test sets belongs in this list, since clear() removes only these names and a
// value left behind would reach the next test in the same process.
const char* const machine_variables[] = {"ZINTU_CARD_SEGMENT", "ZINTU_CARD_PORT", "ZINTU_CARD_DMA",
                                         "ZINTU_DISK_IMAGE", "ZINTU_DISK_BLOCKS", "ZINTU_TRACE",
                                         "ZINTU_TRACE_BYTES"};

// Clears before the test as well as after it: the first keeps a value from the developer's shell
// out of the results, the second leaves nothing for tests of other fixtures. A derived fixture
// that overrides SetUp or TearDown has to call these too.
class Environment : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        for (const char* name : machine_variables) ::unsetenv(name);
    }
};

struct SettingCase {
    const char* name;
    const char* segment;
    const char* port;
    const char* dma;
    uint16_t expected_segment;
    uint16_t expected_port;
    int expected_dma;
};

class MachineSettingsFromEnvironment : public Environment, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(MachineSettingsFromEnvironment, ReadsHexadecimalAndKeepsDefaultsForNonsense) {
    const SettingCase& c = GetParam();
    ::setenv("ZINTU_CARD_SEGMENT", c.segment, 1);
    ::setenv("ZINTU_CARD_PORT", c.port, 1);
    ::setenv("ZINTU_CARD_DMA", c.dma, 1);
    MachineSettings s = settings_from_environment();
    EXPECT_EQ(s.card_segment, c.expected_segment);
    EXPECT_EQ(s.card_port, c.expected_port);
    EXPECT_EQ(s.card_dma_channel, c.expected_dma);
}

// Segment and port are hexadecimal with or without 0x, so 280 means 0x280. The last two rows fall
// back to D800, 300 and 5: D8OO has letters O for zeros, 10000 needs 17 bits, FFF0 lies above the
// highest port base FFC0, and channels 4 and 8 lie on either side of 5 to 7. The lambda's result
// becomes part of the test name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Values, MachineSettingsFromEnvironment, ::testing::Values(
    SettingCase{"Plain", "C800", "0x340", "6", 0xC800, 0x340, 6},
    SettingCase{"PrefixedLowerCase", "0xd000", "280", "7", 0xD000, 0x280, 7},
    SettingCase{"Empty", "", "", "", 0xD800, 0x300, 5},
    SettingCase{"Garbled", "D8OO", "-1", "4", 0xD800, 0x300, 5},
    SettingCase{"TooLarge", "10000", "FFF0", "8", 0xD800, 0x300, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a value that cannot be used is named on one line with the value used instead ---

struct WarningCase {
    const char* name;
    const char* variable;
    const char* value;
    const char* warning;  // empty: the value is taken without a word
};

class SettingWarnings : public Environment, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(SettingWarnings, SayWhatIsUsedInstead) {
    ::setenv(GetParam().variable, GetParam().value, 1);
    std::vector<std::string> warnings;
    MachineSettings s = settings_from_environment(warnings);
    std::string expected = GetParam().warning;
    if (expected.empty()) {
        // The streamed text is evaluated only when the check fails, so front() is not reached on
        // an empty vector.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        return;
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], expected);
    // Only one variable was set, so after its refusal these fields must equal those of a default
    // MachineSettings: the refused value must neither stay in its own field nor disturb another.
    MachineSettings defaults;
    EXPECT_EQ(s.card_segment, defaults.card_segment);
    EXPECT_EQ(s.card_port, defaults.card_port);
    EXPECT_EQ(s.card_dma_channel, defaults.card_dma_channel);
    EXPECT_EQ(s.disk_blocks, defaults.disk_blocks);
    EXPECT_EQ(s.trace_bytes, defaults.trace_bytes);
}

// The card's registers sit at segment * 16 + 7E00 and take 40 hexadecimal bytes: 2840 gives 28400
// + 7E00 = 30200, up to 3023F. F900 gives 100E00, past the first MiB. B000 ends at B7E3F and is
// accepted, while B800 is not. The ports take the same span: 80 ends at BF, just short of the DMA
// controller's C0, while A0 ends at DF.
INSTANTIATE_TEST_SUITE_P(Values, SettingWarnings, ::testing::Values(
    WarningCase{"SegmentNotHexadecimal", "ZINTU_CARD_SEGMENT", "zz",
                "zintu: ZINTU_CARD_SEGMENT=zz is not a hexadecimal segment from 0 to FFFF; using D800"},
    WarningCase{"SegmentOverScriptImage", "ZINTU_CARD_SEGMENT", "2000",
                "zintu: ZINTU_CARD_SEGMENT=2000 would put the card's registers (27E00-27E3F) over the script "
                "image; using D800"},
    WarningCase{"SegmentOverTableArea", "ZINTU_CARD_SEGMENT", "2840",
                "zintu: ZINTU_CARD_SEGMENT=2840 would put the card's registers (30200-3023F) over the table "
                "area; using D800"},
    WarningCase{"SegmentOverVideo", "ZINTU_CARD_SEGMENT", "B800",
                "zintu: ZINTU_CARD_SEGMENT=B800 would put the card's registers (BFE00-BFE3F) over video "
                "memory; using D800"},
    WarningCase{"SegmentOverBios", "ZINTU_CARD_SEGMENT", "F000",
                "zintu: ZINTU_CARD_SEGMENT=F000 would put the card's registers (F7E00-F7E3F) over the BIOS "
                "area; using D800"},
    WarningCase{"SegmentAboveFirstMegabyte", "ZINTU_CARD_SEGMENT", "F900",
                "zintu: ZINTU_CARD_SEGMENT=F900 would put the card's registers above the first MiB, out of "
                "the program's reach; using D800"},
    WarningCase{"SegmentJustBelowVideo", "ZINTU_CARD_SEGMENT", "B000", ""},
    WarningCase{"SegmentJustAboveTableArea", "ZINTU_CARD_SEGMENT", "2860", ""},
    WarningCase{"TraceBytesNotANumber", "ZINTU_TRACE_BYTES", "all",
                "zintu: ZINTU_TRACE_BYTES=all is not a number of bytes from 0 to 16777215; using 64"},
    WarningCase{"TraceBytesNegative", "ZINTU_TRACE_BYTES", "-1",
                "zintu: ZINTU_TRACE_BYTES=-1 is not a number of bytes from 0 to 16777215; using 64"},
    WarningCase{"TraceBytesBeyondAMove", "ZINTU_TRACE_BYTES", "16777216",
                "zintu: ZINTU_TRACE_BYTES=16777216 is not a number of bytes from 0 to 16777215; using 64"},
    WarningCase{"TraceBytesNone", "ZINTU_TRACE_BYTES", "0", ""},
    WarningCase{"DmaChannelNine", "ZINTU_CARD_DMA", "9",
                "zintu: ZINTU_CARD_DMA=9 is not a DMA channel from 5 to 7; using 5"},
    WarningCase{"PortNotHexadecimal", "ZINTU_CARD_PORT", "3g0",
                "zintu: ZINTU_CARD_PORT=3g0 is not a hexadecimal port from 0 to FFC0; using 300"},
    WarningCase{"PortOverDmaController", "ZINTU_CARD_PORT", "A0",
                "zintu: ZINTU_CARD_PORT=A0 would put the card's ports over the DMA controller's (C0-DF); "
                "using 300"},
    WarningCase{"PortJustBelowDmaController", "ZINTU_CARD_PORT", "80", ""},
    WarningCase{"DiskBlocksZero", "ZINTU_DISK_BLOCKS", "0",
                "zintu: ZINTU_DISK_BLOCKS=0 is not a number of blocks from 1 to 4294967296; using 2048"},
    WarningCase{"DiskBlocksNotANumber", "ZINTU_DISK_BLOCKS", "1k",
                "zintu: ZINTU_DISK_BLOCKS=1k is not a number of blocks from 1 to 4294967296; using 2048"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the start-up check: disk image and trace file ---

std::string contents(const std::string& path) {
    // Binary mode keeps the bytes as they are stored. A file that cannot be opened gives an empty
    // string, the same as an empty file.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

struct RefusalCase {
    const char* name;
    long size;          // of the file made beforehand; -1 a folder, -2 nothing in a missing folder
    const char* reason;
};

class ImageRefusal : public Environment, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ImageRefusal, IsReportedAndLeavesTheFileAlone) {
    zintu::test::TempFolder folder;
    const RefusalCase& c = GetParam();
    std::string path = folder / "disk.img";
    if (c.size == -1) std::filesystem::create_directory(path);
    if (c.size == -2) path = folder / "missing/disk.img";
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the check opens it.
    if (c.size >= 0) std::ofstream(path, std::ios::binary) << std::string(size_t(c.size), 'x');

    MachineSettings settings;
    settings.disk_image = path;
    std::vector<std::string> problems = check_machine_settings(settings);
    ASSERT_EQ(problems.size(), 1u);
    // rfind with position 0 can match only at the start, so this asks whether the line begins with
    // the expected text. Whatever follows the reason is left open.
    EXPECT_EQ(problems[0].rfind("zintu: disk image " + path + " " + c.reason, 0), 0u) << problems[0];
    if (c.size >= 0) {
        EXPECT_EQ(contents(path), std::string(size_t(c.size), 'x'));
    }
    if (c.size == -2) {
        EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    }
}

// Zero is a multiple of 512 but is refused all the same. The texts in parentheses are the system's
// own error messages, so those rows depend on the platform's wording.
INSTANTIATE_TEST_SUITE_P(Files, ImageRefusal, ::testing::Values(
    RefusalCase{"NotWholeBlocks", 100, "holds 100 bytes, not a whole number of 512-byte blocks"},
    RefusalCase{"OneByteOver", 513, "holds 513 bytes, not a whole number of 512-byte blocks"},
    RefusalCase{"Empty", 0, "holds 0 bytes, not a whole number of 512-byte blocks"},
    RefusalCase{"AFolder", -1, "cannot be opened for reading and writing (Is a directory)"},
    RefusalCase{"InAMissingFolder", -2, "cannot be created (No such file or directory)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Environment, AMissingImageIsCreatedWithTheBlocksAskedFor) {
    zintu::test::TempFolder folder;
    std::string path = folder / "new.img";
    ::setenv("ZINTU_DISK_IMAGE", path.c_str(), 1);
    ::setenv("ZINTU_DISK_BLOCKS", "64", 1);
    MachineSettings settings = settings_from_environment();
    // The check itself creates the image, so it has to run before contents() looks: 64 blocks of
    // 512 bytes, all zero.
    EXPECT_TRUE(check_machine_settings(settings).empty());
    EXPECT_EQ(contents(path), std::string(64 * 512, '\0'));

    Machine machine(settings);
    EXPECT_TRUE(machine.disk_problem().empty());
    test::TestInitiator initiator(machine.scsi_bus());
    // READ CAPACITY to ID 0 without messages. The reply is the last block's number, 64 - 1 = 63,
    // and then the block size, 0x200 = 512.
    test::Transcript t = initiator.run(0, {}, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(t.data_in, (std::vector<uint8_t>{0, 0, 0, 63, 0, 0, 2, 0}));
}

TEST_F(Environment, AnExistingImageKeepsItsSizeAndBlocks) {
    zintu::test::TempFolder folder;
    std::string path = folder / "old.img";
    std::string old(8 * 512, '\0');
    for (size_t k = 0; k < old.size(); ++k) old[k] = char(k * 7);
    std::ofstream(path, std::ios::binary) << old;

    MachineSettings settings;
    settings.disk_image = path;
    // Differs from the file's 4096 / 512 = 8 blocks: the size of an existing image wins over the
    // number asked for.
    settings.disk_blocks = 64;
    EXPECT_TRUE(check_machine_settings(settings).empty());
    {
        // The inner scope ends the machine's life before the file is compared, so a write made
        // while it shuts down would show as well.
        Machine machine(settings);
        EXPECT_EQ(machine.disk().block_count(), 8u);
    }
    EXPECT_EQ(contents(path), old);
}

TEST_F(Environment, WithoutAnImageTheDiskIsInMemoryAtTheBlocksAskedFor) {
    ::setenv("ZINTU_DISK_BLOCKS", "100", 1);
    Machine machine(settings_from_environment());
    EXPECT_EQ(machine.disk().block_count(), 100u);
    EXPECT_TRUE(machine.scsi_bus().select(0x01, 0x80, false)) << "the disk stands at ID 0";
}

TEST_F(Environment, TraceBytesComeFromTheEnvironment) {
    ::setenv("ZINTU_TRACE_BYTES", "512", 1);
    EXPECT_EQ(settings_from_environment().trace_bytes, 512u);
}

TEST_F(Environment, TraceFileMustOpenForAppendingAndKeepsWhatItHolds) {
    zintu::test::TempFolder folder;
    std::string path = folder / "trace.txt";
    std::ofstream(path) << "earlier run\n";
    ::setenv("ZINTU_TRACE", path.c_str(), 1);
    MachineSettings settings = settings_from_environment();
    EXPECT_EQ(settings.trace_file, path);
    EXPECT_TRUE(check_machine_settings(settings).empty());
    EXPECT_EQ(contents(path), "earlier run\n");

    settings.trace_file = folder.path();  // a folder
    // No disk image is set here, so the single line expected comes from the trace file.
    std::vector<std::string> problems = check_machine_settings(settings);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "zintu: trace file " + folder.path() + " cannot be opened for appending (Is a directory)");
}

} // namespace
} // namespace zintu::sim
