/*
 * Drives the hardware configuration menus by keys and checks what they do to the screen, the ports
 * and the global chip settings. Keys and checks are queued in order with press, type and then, and
 * nothing is played until run, so a check sees the state at its own place among the keys. The
 * recording bus is cleared in such a step to drop the accesses made before the part under test.
 * DMA channel setup is also called directly, without the menus, to compare its port writes for
 * valid and invalid channels.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "chip/chip_access.h"
#include "chip/dma_channel.h"
#include "chip/recording_bus.h"
#include "support/harness.h"

namespace zintu {
namespace {

using test::BusAccess;
using test::Harness;
using test::letter_key;
using test::RecordingBus;

// The expected port writes are in the text form of RecordingBus::trace; an empty string means that
// the channel must be refused without touching a port.
struct Channel {
    int channel;
    const char* writes;
};

class DmaChannel : public ::testing::TestWithParam<Channel> {};

TEST_P(DmaChannel, ProgramsCascadeModeInTheFixedOrder) {
    Harness h;
    RecordingBus bus(h.machine());
    setup_dma_channel(GetParam().channel);
    EXPECT_EQ(bus.trace(), GetParam().writes);
    // The cascade state is asked only for channels 5 to 7; for the others the empty trace is the
    // whole check.
    bool valid = GetParam().channel >= 5 && GetParam().channel <= 7;
    if (valid) {
        EXPECT_TRUE(h.machine().dma().cascade_enabled(GetParam().channel));
    }
}

// The low two bits of the d2, d4 and d6 values are the channel minus 4. For channel 6 that is 2:
// 04 + 2 = 06 masks the channel, d8 + 2 = da sets its mode, and 02 unmasks it. The mask comes
// first and is lifted last, so the channel is never active while half programmed. The top two bits
// of the mode, 11, select cascade on the 8237.
INSTANTIATE_TEST_SUITE_P(Channels, DmaChannel, ::testing::Values(
    Channel{5, "out d2=01 out d4=05 out d8=00 out c6=00 out c6=00 out d6=d9 out d4=01"},
    Channel{6, "out d2=02 out d4=06 out d8=00 out c6=00 out c6=00 out d6=da out d4=02"},
    Channel{7, "out d2=03 out d4=07 out d8=00 out c6=00 out c6=00 out d6=db out d4=03"},
    Channel{4, ""},
    Channel{8, ""},
    Channel{0, ""}),
    [](const auto& info) { return "channel_" + std::to_string(info.param.channel); });

// The program at its bar, then Config and its only item, Hrdwr config.
class HardwareConfig : public ::testing::Test {
protected:
    HardwareConfig() { h.press({letter_key('c'), letter_key('h')}); }

    Harness h;
    RecordingBus bus{h.machine()};
};

TEST_F(HardwareConfig, MenuOffersTheMappingsAndTheChannel) {
    h.then([this] {
        EXPECT_EQ(h.text(10, 64, 13), "Memory mapped");
        EXPECT_EQ(h.text(11, 64, 13), "I/o mapped   ");
        EXPECT_EQ(h.text(12, 64, 13), "Set dma chanl");
        // 0x71 is 0x17 with foreground and background swapped, which is how the bar marks the
        // current item.
        EXPECT_TRUE(h.attr_span(10, 64, 13, 0x71));  // highlighted
        EXPECT_TRUE(h.attr_span(11, 64, 13, 0x17));
    });
    h.run();
}

TEST_F(HardwareConfig, AtStartTheAddressFieldShowsD800) {
    h.press(letter_key('m'));
    h.then([this] {
        EXPECT_EQ(h.text(14, 13, 26), "SIOP Segment Address> D800");
        // The prompt starts at column 13 and takes 22 characters with its space, so the four
        // digits start at column 35.
        EXPECT_TRUE(h.attr_span(14, 35, 4, 0x07));
    });
    h.run();
}

TEST_F(HardwareConfig, EscInEitherMenuWritesNoPort) {
    // Queued, not run at once: it drops what the program did on the bus up to the open menu, so
    // the empty trace below speaks for the two Escs only.
    h.then([this] { bus.clear(); });
    h.press(key::esc);                        // the configuration menu
    h.press({letter_key('h'), letter_key('s')});
    h.press(key::esc);                        // the DMA menu
    h.then([this] {
        EXPECT_EQ(bus.trace(), "");
        EXPECT_EQ(chip.chip_mem_mapped, 1);
        EXPECT_EQ(chip.chip_base, 0xD800);
    });
    h.run();
}

TEST_F(HardwareConfig, DmaMenuProgramsTheChosenChannel) {
    h.press(letter_key('s'));
    h.then([this] {
        EXPECT_EQ(h.text(10, 64, 7), " dma 5 ");
        bus.clear();
    });
    h.press(key_word_for_char('6'));
    h.then([this] {
        EXPECT_EQ(bus.trace(), "out d2=02 out d4=06 out d8=00 out c6=00 out c6=00 out d6=da out d4=02");
        EXPECT_TRUE(h.machine().dma().cascade_enabled(6));
    });
    h.run();
}

// One edit of the address field, which opens showing D800: the keys typed after the menu choice,
// and the mapping and base expected afterwards.
struct BaseEdit {
    const char* name;
    char mapping;  // the menu's hot key
    std::vector<uint16_t> keys;
    uint8_t mem_mapped;
    uint16_t base;
};

// HardwareConfig is already a gtest Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class AddressField : public HardwareConfig, public ::testing::WithParamInterface<BaseEdit> {};

TEST_P(AddressField, SetsMappingAndBase) {
    h.press(letter_key(GetParam().mapping));
    for (uint16_t k : GetParam().keys) h.press(k);
    h.then([this] {
        EXPECT_EQ(chip.chip_mem_mapped, GetParam().mem_mapped);
        EXPECT_EQ(chip.chip_base, GetParam().base);
    });
    h.run();
}

// The cast keeps a char above 0x7F from being sign-extended.
uint16_t k(char c) { return key_word_for_char(uint8_t(c)); }

// The mapping follows the menu choice even when the base is kept. Typing at once replaces the
// shown text: c, 8 gives 00C8, not C800. After a cursor move the text stays: two steps right and
// Del leave "D8", so 00D8. The value is read up to the first character that is no hex digit, so D
// followed by g gives 000D. With no digit at the front, as in "z1" or an empty field, the old base
// D800 stays.
INSTANTIATE_TEST_SUITE_P(Cases, AddressField, ::testing::Values(
    BaseEdit{"io_and_esc_keeps_the_shown_base", 'i', {key::esc}, 0, 0xD800},
    BaseEdit{"io_at_0300", 'i', {k('0'), k('3'), k('0'), k('0'), key::enter}, 0, 0x0300},
    BaseEdit{"last_two_cleared", 'm', {key::right, key::right, key::del, key::enter}, 1, 0x00D8},
    BaseEdit{"lower_case_digits", 'm', {k('c'), k('8'), key::enter}, 1, 0x00C8},
    BaseEdit{"all_cleared_keeps_the_base", 'm', {key::del, key::enter}, 1, 0xD800},
    BaseEdit{"no_digit_first_keeps_the_base", 'i', {k('z'), k('1'), key::enter}, 0, 0xD800},
    BaseEdit{"reading_stops_at_a_non_digit", 'm', {key::right, k('g'), key::enter}, 1, 0x000D}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HardwareConfig, IoBaseMakesTheWindowReadTheSixtyPortsOfTheRegisters) {
    h.press(letter_key('i'));
    h.then([this] { bus.clear(); });
    h.type("0300").press(key::enter);
    h.then([this] {
        std::set<uint32_t> ports;
        for (const BusAccess& a : bus.log) {
            EXPECT_TRUE(a.kind == BusAccess::port_read || a.kind == BusAccess::port_write);
            ports.insert(a.address);
        }
        std::set<uint32_t> expected;
        // 300 to 33f are 64 ports; offsets 35 to 38 belong to no register and must not be read,
        // which leaves 60. The set hides repeated reads, so only the range is checked here, not
        // the count.
        for (uint32_t p = 0x300; p < 0x340; ++p)
            if (p < 0x335 || p > 0x338) expected.insert(p);
        EXPECT_EQ(ports, expected);
        // The 15 characters end inside the third access; the order is that of a full register
        // read, offset 00 and then 14.
        EXPECT_EQ(bus.trace().substr(0, 15), "in 300 in 314 i");  // SCNTL0 first
        EXPECT_EQ(h.text(20, 28, 2), "80");                      // SCID, through the ports
    });
    h.run();
}

} // namespace
} // namespace zintu
