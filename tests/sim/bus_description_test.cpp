// The bus description file: what a good one sets up, and the one line that refuses a
// bad one, naming the line, the key and what it allows.
#include <gtest/gtest.h>

#include <string>

#include "sim/scsi/bus_description.h"

namespace zintu::sim {
namespace {

// ZINTU_DATA_DIR has to expand to a string literal, because the compiler joins it with the file
// name that follows. The checks repeat values held in the example itself, so a change to its
// targets, their order or their faults has to be matched here.
TEST(BusDescription, TheShippedExampleDescribesTwoDisks) {
    std::string error;
    std::optional<BusDescription> bus = read_bus_description(ZINTU_DATA_DIR "/bus-example.toml", error);
    // An ASSERT ends the test when reading fails, because the lines below dereference the
    // optional, which is undefined while it is empty. The reader's own message is printed with the
    // failure.
    ASSERT_TRUE(bus) << error;
    // The count has to be settled before the indexing: [] does not check its bounds, so a shorter
    // list would be read past its end. The fault count below is asserted for the same reason.
    ASSERT_EQ(bus->targets.size(), 2u);
    const TargetSetup& first = bus->targets[0];
    EXPECT_EQ(first.disconnect, DisconnectWhen::both);
    EXPECT_EQ(first.sdtr, SdtrAnswer::agree);
    EXPECT_TRUE(first.image.empty());
    EXPECT_TRUE(first.checks_transfer_mode);
    const TargetSetup& second = bus->targets[1];
    EXPECT_EQ(second.id, 1);
    EXPECT_EQ(second.blocks, 4096u);
    ASSERT_EQ(second.faults.size(), 2u);
    EXPECT_EQ(second.faults[0].kind, FaultKind::busy);
    EXPECT_EQ(second.faults[0].at_command, 3u);
    EXPECT_EQ(second.faults[0].times, 2u);
    // Both ends belong to the range: 100 to 120 covers 21 blocks, inside this disk's 4096, whose
    // last block is 4095.
    EXPECT_EQ(second.faults[1].first_lba, 100u);
    EXPECT_EQ(second.faults[1].last_lba, 120u);
}

TEST(BusDescription, EveryKeyReachesTheSetup) {
    std::string error;
    // The text goes straight to the parser. The path given after it supplies the directory for a
    // relative image and, as the refusals below show, the start of an error message.
    std::optional<BusDescription> bus = parse_bus_description(R"(
[[target]]
id = 2
image = "disk2.img"
blocks = 100
block_size = 1024
read_only = true
vendor = "V"
product = "P"
revision = "R"
disconnect = "during-data"
disconnect_blocks = 3
reselect_delay_us = 50
restore_pointers = true
sdtr = "reject"
sdtr_period = 50
sdtr_offset = 4
tagged = true
queue_depth = 2
tag_order = "reversed"
unit_attention = true
[[target.fault]]
kind = "parity"
at_time_us = 700
phase = "MSG_IN"
[[target.fault]]
kind = "bus-reset"
[[target.fault]]
kind = "transfer-error"
opcode = 0x2A
lba = [10, 19]
after_blocks = 3
)", "dir/bus.toml", error);
    ASSERT_TRUE(bus) << error;
    // at() throws when the list is empty, which GoogleTest reports as a failure of this test, so
    // no separate check of the count is needed.
    const TargetSetup& t = bus->targets.at(0);
    EXPECT_EQ(t.id, 2);
    // A relative image is resolved against the directory of the description, not the working
    // directory: "disk2.img" named in "dir/bus.toml" becomes "dir/disk2.img".
    EXPECT_EQ(t.image, "dir/disk2.img") << "beside the file";
    EXPECT_EQ(t.blocks, 100u);
    EXPECT_EQ(t.block_size, 1024u);
    EXPECT_TRUE(t.read_only);
    // Joining the three one-letter texts checks them together: a swap of vendor and product would
    // give "PVR", and padding to a fixed width would show up as extra characters.
    EXPECT_EQ(t.vendor + t.product + t.revision, "VPR");
    EXPECT_EQ(t.disconnect, DisconnectWhen::during_data);
    EXPECT_EQ(t.disconnect_blocks, 3u);
    EXPECT_EQ(t.reselect_delay_us, 50u);
    EXPECT_TRUE(t.restore_pointers);
    EXPECT_EQ(t.sdtr, SdtrAnswer::reject);
    EXPECT_EQ(t.sdtr_period, 50);
    EXPECT_EQ(t.sdtr_offset, 4);
    EXPECT_TRUE(t.tagged);
    EXPECT_EQ(t.queue_depth, 2u);
    EXPECT_EQ(t.tag_order, TagOrder::reversed);
    EXPECT_TRUE(t.unit_attention);
    // The faults keep the order of the file: 0 is the parity fault, 1 the bus reset, 2 the
    // transfer error. The indexes below rely on it.
    ASSERT_EQ(t.faults.size(), 3u);
    // Giving at_time_us also sets by_time, the flag that tells a fault triggered by time from one
    // triggered by a command count. The two keys exclude each other, as the FaultBothTriggers row
    // shows.
    EXPECT_TRUE(t.faults[0].by_time);
    EXPECT_EQ(t.faults[0].at_time_us, 700u);
    EXPECT_EQ(t.faults[0].phase, ScsiPhase::message_in);
    // This fault gives nothing but its kind, so its phase can only come from a default.
    EXPECT_EQ(t.faults[1].phase, ScsiPhase::command) << "a bus reset strikes at the command by default";
    // The key accepts 0 to 255, so -1 can stand for no opcode given without being taken for opcode
    // 0, which is a real command.
    EXPECT_EQ(t.faults[0].opcode, -1) << "any opcode by default";
    // Without an lba key the flag stays false. It is needed because block 0 is a valid block, so a
    // first_lba of 0 could not by itself mean that no range was given.
    EXPECT_FALSE(t.faults[0].by_blocks);
    const FaultSetup& kept = t.faults[2];
    EXPECT_EQ(kept.kind, FaultKind::transfer_error);
    EXPECT_EQ(kept.opcode, 0x2A);
    EXPECT_TRUE(kept.by_blocks);
    // The list [10, 19] fills both ends and sets by_blocks. It is accepted because the disk has
    // 100 blocks, the last being 99; a range ending at 100 would be refused.
    EXPECT_EQ(kept.first_lba, 10u);
    EXPECT_EQ(kept.last_lba, 19u);
    EXPECT_EQ(kept.after_blocks, 3u);
}

// One row of the table of refusals. The name becomes the end of the test's name, so it must be
// unique among the rows and made of letters, digits or underscores, or GoogleTest rejects it. The
// pointers refer to string literals, which live as long as the program, so a copied row stays
// valid.
struct BadFile {
    const char* name;
    const char* text;
    const char* message;  // what follows "bus.toml:"
};

// Empty because the rows carry all the data: the class only ties the row type to the tests and
// gives TEST_P and the instantiation a common name.
class BadBusFile : public ::testing::TestWithParam<BadFile> {};

// Runs once for each row. The whole message is compared, so rewording an error, or adding or
// moving a key in a list of accepted keys, has to be followed in the rows that quote it.
TEST_P(BadBusFile, IsRefusedWithItsLineAndWhatIsWrong) {
    std::string error;
    EXPECT_FALSE(parse_bus_description(GetParam().text, "bus.toml", error));
    // The std::string is needed because two C strings cannot be added. For NoTargets the result is
    // "bus.toml:1: the file puts no [[target]] on the bus".
    EXPECT_EQ(error, std::string("bus.toml:") + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Files, BadBusFile, ::testing::Values(
    BadFile{"NotToml", "[[target]\nid = 0\n", "1: Error while parsing table header: expected ']', saw '\\n'"},
    BadFile{"UnknownTopKey", "speed = 3\n[[target]]\nid = 0\n",
            "1: unknown key speed (the file takes target, host)"},
    BadFile{"UnknownTargetKey", "[[target]]\nid = 0\ncolour = \"red\"\n",
            "3: unknown key target.colour (target takes id, image, blocks, block_size, read_only, vendor, product, "
            "revision, disconnect, disconnect_blocks, reselect_delay_us, restore_pointers, sdtr, sdtr_period, "
            "sdtr_offset, tagged, queue_depth, tag_order, unit_attention, reject_identify, start_sdtr, fault)"},
    BadFile{"MisspelledTargetKey", "[[target]]\nid = 0\nimgae = \"x.img\"\n",
            "3: unknown key target.imgae: did you mean image? (target takes id, image, blocks, block_size, read_only, "
            "vendor, product, revision, disconnect, disconnect_blocks, reselect_delay_us, restore_pointers, sdtr, "
            "sdtr_period, sdtr_offset, tagged, queue_depth, tag_order, unit_attention, reject_identify, start_sdtr, fault)"},
    BadFile{"MisspelledTopKey", "targett = 1\n[[target]]\nid = 0\n",
            "1: unknown key targett: did you mean target? (the file takes target, host)"},
    BadFile{"FaultPastTheLastBlock",
            "[[target]]\nid = 0\nblocks = 16\n[[target.fault]]\nkind = \"medium-error\"\nlba = [3, 16]\n",
            "6: target.fault.lba reaches block 16, past the disk's last block, 15"},
    BadFile{"ChipTable", "[chip]\nid = 6\n[[target]]\nid = 0\n",
            "1: [chip] is not read: the chip's ID is what SCID holds (zt00.rst sets it, a script may change it)"},
    BadFile{"NoTargets", "# nothing here\n", "1: the file puts no [[target]] on the bus"},
    BadFile{"TargetWithoutId", "[[target]]\nblocks = 5\n", "1: target needs an id, from 0 to 7"},
    BadFile{"IdOutOfRange", "[[target]]\nid = 8\n", "2: target.id must be a whole number from 0 to 7"},
    BadFile{"IdIsText", "[[target]]\nid = \"0\"\n", "2: target.id must be a whole number from 0 to 7"},
    BadFile{"TwoTargetsOneId", "[[target]]\nid = 1\n[[target]]\nid = 1\n", "4: target.id 1 is given to two targets"},
    BadFile{"EightTargets",
            "[[target]]\nid=0\n[[target]]\nid=1\n[[target]]\nid=2\n[[target]]\nid=3\n[[target]]\nid=4\n"
            "[[target]]\nid=5\n[[target]]\nid=6\n[[target]]\nid=6\n",
            "15: a bus holds at most 7 targets besides the chip"},
    BadFile{"TargetNotAnArray", "target = 3\n", "1: target must be written [[target]]: a list of tables"},
    BadFile{"BlockSizeNotAPower", "[[target]]\nid = 0\nblock_size = 1000\n",
            "3: target.block_size must be 256, 512, 1024, 2048 or 4096"},
    BadFile{"BlockSizeTooBig", "[[target]]\nid = 0\nblock_size = 8192\n",
            "3: target.block_size must be a whole number from 256 to 4096"},
    BadFile{"ZeroBlocks", "[[target]]\nid = 0\nblocks = 0\n",
            "3: target.blocks must be a whole number from 1 to 4294967296"},
    BadFile{"DisconnectWord", "[[target]]\nid = 0\ndisconnect = \"sometimes\"\n",
            "3: target.disconnect must be one of \"never\", \"after-command\", \"during-data\", \"both\" "
            "(not \"sometimes\")"},
    BadFile{"SdtrWord", "[[target]]\nid = 0\nsdtr = true\n",
            "3: target.sdtr must be one of \"agree\", \"async\", \"reject\""},
    BadFile{"OffsetZero", "[[target]]\nid = 0\nsdtr_offset = 0\n",
            "3: target.sdtr_offset must be a whole number from 1 to 15"},
    BadFile{"ReadOnlyNotBoolean", "[[target]]\nid = 0\nread_only = 1\n", "3: target.read_only must be true or false"},
    BadFile{"VendorTooLong", "[[target]]\nid = 0\nvendor = \"NINECHARS\"\n",
            "3: target.vendor must be a text of printable ASCII, at most 8 characters"},
    BadFile{"TagOrderWord", "[[target]]\nid = 0\ntag_order = \"random\"\n",
            "3: target.tag_order must be one of \"in-order\", \"reversed\" (not \"random\")"},
    BadFile{"FaultWithoutKind", "[[target]]\nid = 0\n[[target.fault]]\ntimes = 2\n", "3: target.fault needs a kind"},
    BadFile{"FaultKindWord", "[[target]]\nid = 0\n[[target.fault]]\nkind = \"fire\"\n",
            "4: target.fault.kind must be one of \"busy\", \"no-answer\", \"parity\", \"disconnect\", \"bus-reset\", "
            "\"medium-error\", \"write-protect\", \"not-ready\", \"reselect-no-identify\", \"reselect-wrong-lun\", "
            "\"reselect-wrong-tag\", \"transfer-error\" (not \"fire\")"},
    BadFile{"FaultUnknownKey", "[[target]]\nid = 0\n[[target.fault]]\nkind = \"busy\"\nwhen = 3\n",
            "5: unknown key target.fault.when (target.fault takes kind, at_command, at_time_us, times, phase, byte, lba, "
            "opcode, after_blocks)"},
    BadFile{"FaultBothTriggers", "[[target]]\nid = 0\n[[target.fault]]\nkind = \"busy\"\nat_command = 2\nat_time_us = 5\n",
            "6: target.fault takes at_command or at_time_us, not both"},
    BadFile{"FaultPhaseWord", "[[target]]\nid = 0\n[[target.fault]]\nkind = \"parity\"\nphase = \"DATA\"\n",
            "5: target.fault.phase must be one of \"DATA_OUT\", \"DATA_IN\", \"CMD\", \"COMMAND\", \"STATUS\", "
            "\"MSG_OUT\", \"MSG_IN\" (not \"DATA\")"},
    BadFile{"MediumErrorWithoutRange", "[[target]]\nid = 0\n[[target.fault]]\nkind = \"medium-error\"\n",
            "3: a medium-error target.fault needs lba = [first, last]"},
    BadFile{"RangeBackwards", "[[target]]\nid = 0\n[[target.fault]]\nkind = \"medium-error\"\nlba = [9, 3]\n",
            "5: target.fault.lba must be [first, last]: two block numbers, the first not above the last"},
    BadFile{"AtCommandZero", "[[target]]\nid = 0\n[[target.fault]]\nkind = \"busy\"\nat_command = 0\n",
            "5: target.fault.at_command must be a whole number from 1 to 1000000000"},
    BadFile{"OpcodeTooBig", "[[target]]\nid = 0\n[[target.fault]]\nkind = \"not-ready\"\nopcode = 256\n",
            "5: target.fault.opcode must be a whole number from 0 to 255"},
    BadFile{"BusyKeptToAnOpcode", "[[target]]\nid = 0\n[[target.fault]]\nkind = \"busy\"\nopcode = 0x28\n",
            "3: a busy or no-answer target.fault answers the selection, before any command: opcode and lba cannot "
            "keep it to one"},
    BadFile{"NoAnswerKeptToBlocks", "[[target]]\nid = 0\n[[target.fault]]\nkind = \"no-answer\"\nlba = [1, 2]\n",
            "3: a busy or no-answer target.fault answers the selection, before any command: opcode and lba cannot "
            "keep it to one"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no text to point into, the message has no line number: the path is followed directly by the
// reason.
TEST(BusDescription, AFileThatCannotBeReadSaysSo) {
    std::string error;
    EXPECT_FALSE(read_bus_description("/nonexistent/bus.toml", error));
    EXPECT_EQ(error, "/nonexistent/bus.toml: the bus description cannot be read: no such file or directory");
}

} // namespace
} // namespace zintu::sim
