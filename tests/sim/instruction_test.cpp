// One table per instruction class that needs no SCSI target: instruction words and
// starting registers in; registers, memory and the stop cause out.
#include <gtest/gtest.h>

#include <string>

#include "sim/script_rig.h"

namespace zintu::test {
namespace {

constexpr uint32_t int_word = 0x98080000;  // INT, unconditional

// ---- register moves ----

struct RegisterMoveCase {
    const char* name;
    uint32_t setup;     // an instruction run first (0: none), to set the carry
    uint8_t setup_reg;  // SRTCHB1 before it
    uint32_t w1;        // the move, on SRTCHB0 (offset 0x3C)
    uint8_t sfbr, reg;  // before
    uint8_t want_sfbr, want_reg;
};

class RegisterMove : public ::testing::TestWithParam<RegisterMoveCase> {};

// Free running and single-stepped (the engine's fast and general paths) alike.
TEST_P(RegisterMove, ComputesIntoItsDestination) {
    const RegisterMoveCase& c = GetParam();
    for (bool stepping : {false, true}) {
        ScriptRig rig;
        std::vector<uint32_t> script;
        if (c.setup != 0) script.insert(script.end(), {c.setup, 0});
        script.insert(script.end(), {c.w1, 0x12345678, int_word, 0x00000042});
        rig.words(script_base, script);
        rig.set(SFBR, c.sfbr);
        rig.set(SRTCHB, c.reg);
        rig.set(SRTCHB + 1, c.setup_reg);
        if (stepping) {
            EXPECT_EQ(rig.run_stepwise(script_base), 0x84);
        } else {
            rig.start(script_base);
            rig.run(100);
            EXPECT_EQ(rig.get(DSTAT), 0x84);
        }
        EXPECT_EQ(rig.get(SRTCHB), c.want_reg) << "stepping " << stepping;
        EXPECT_EQ(rig.get(SFBR), c.want_sfbr) << "stepping " << stepping;
        EXPECT_EQ(rig.get32(DSPS), 0x42u);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, RegisterMove, ::testing::Values(
    // register := register op data (111)
    RegisterMoveCase{"data", 0, 0, 0x783C5A00, 0x11, 0x99, 0x11, 0x5A},
    RegisterMoveCase{"shift_left", 0, 0, 0x793C0000, 0x11, 0xC3, 0x11, 0x86},
    RegisterMoveCase{"or", 0, 0, 0x7A3C0F00, 0x11, 0x30, 0x11, 0x3F},
    RegisterMoveCase{"xor", 0, 0, 0x7B3CFF00, 0x11, 0x0F, 0x11, 0xF0},
    RegisterMoveCase{"and", 0, 0, 0x7C3C0F00, 0x11, 0x3C, 0x11, 0x0C},
    RegisterMoveCase{"shift_right", 0, 0, 0x7D3C0000, 0x11, 0xC3, 0x11, 0x61},
    RegisterMoveCase{"add_wraps", 0, 0, 0x7E3C0200, 0x11, 0xFF, 0x11, 0x01},
    RegisterMoveCase{"add_with_carry_clear", 0, 0, 0x7F3C0100, 0x11, 0x10, 0x11, 0x11},
    // register := SFBR op data (101); SFBR := register op data (110)
    RegisterMoveCase{"sfbr_to_register", 0, 0, 0x6A3C0000, 0x77, 0x00, 0x77, 0x77},
    RegisterMoveCase{"sfbr_plus_data_to_register", 0, 0, 0x6E3C0100, 0x77, 0x00, 0x77, 0x78},
    RegisterMoveCase{"data_to_register_through_sfbr_form", 0, 0, 0x683C5A00, 0x77, 0x00, 0x77, 0x5A},
    RegisterMoveCase{"register_to_sfbr", 0, 0, 0x723C0000, 0x00, 0x66, 0x66, 0x66},
    RegisterMoveCase{"register_and_data_to_sfbr", 0, 0, 0x743C0F00, 0x00, 0x66, 0x06, 0x66},
    // the carry: set by add and shifts, added in by add with carry, kept by the others
    RegisterMoveCase{"carry_from_add", 0x7E3D0100, 0xFF, 0x7F3C0100, 0, 0x10, 0, 0x12},
    RegisterMoveCase{"no_carry_from_add", 0x7E3D0100, 0x01, 0x7F3C0100, 0, 0x10, 0, 0x11},
    RegisterMoveCase{"carry_from_shift_left", 0x793D0000, 0x80, 0x7F3C0100, 0, 0x10, 0, 0x12},
    RegisterMoveCase{"carry_from_shift_right", 0x7D3D0000, 0x01, 0x7F3C0100, 0, 0x10, 0, 0x12},
    RegisterMoveCase{"carry_kept_by_or", 0x7A3D0000, 0x00, 0x7F3C0100, 0, 0x10, 0, 0x11},
    RegisterMoveCase{"add_with_carry_wraps", 0, 0, 0x7F3CFF00, 0, 0x01, 0, 0x00},
    // offsets beyond the block wrap to it, like its decode
    RegisterMoveCase{"offset_taken_modulo_64", 0, 0, 0x787C5A00, 0x11, 0x00, 0x11, 0x5A}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegisterMoveSide, WritesToTheChipsOwnControlRegistersActAsTheProgramsWould) {
    struct Case {
        const char* name;
        uint32_t w1;
        uint8_t dstat;  // after the stop
        bool held_in_reset;
    };
    const Case cases[] = {
        {"abort_itself", 0x78218000, 0x90, false},          // ISTAT := 0x80
        {"software_reset", 0x783B0100, 0x80, true},          // DCNTL := 0x01
        {"read_only_ignored", 0x780C0000, 0x84, false},      // DSTAT := 0: no effect, runs on to INT
    };
    for (const Case& c : cases) {
        ScriptRig rig;
        rig.words(script_base, {c.w1, 0, int_word, 1});
        rig.start(script_base);
        rig.run(100);
        EXPECT_FALSE(rig.running()) << c.name;
        EXPECT_EQ(rig.machine.siop().held_in_reset(), c.held_in_reset) << c.name;
        EXPECT_EQ(rig.get(DSTAT), c.dstat) << c.name;
    }
}

// A register move sees the words of its own fetch in DBC and DSPS, and a write of DSP's
// low bytes is where the next fetch goes: the fetch comes first, then the move. Free
// running and single-stepped alike.
TEST(RegisterMoveSide, SeesItsOwnFetchAndItsDspWriteSteersTheNextFetch) {
    struct Case {
        const char* name;
        uint32_t w1, w2;
        uint8_t want_sfbr;
        uint32_t want_dsps;  // the vector of the INT it ended on
    };
    const Case cases[] = {
        {"dsps_is_its_own_second_word", 0x72300000, 0x000000AB, 0xAB, 1},  // MOVE DSPS0 TO SFBR
        {"dbc_is_its_own_first_word", 0x7425FF00, 0, 0xFF, 1},             // MOVE DBC1 & 0xFF TO SFBR
        {"dsp_written_jumps", 0x782C2000, 0, 0x00, 2},                     // MOVE 0x20 TO DSP0
    };
    for (const Case& c : cases) {
        for (bool stepping : {false, true}) {
            ScriptRig rig;
            // Before it, a move whose words differ from its own in every byte read.
            rig.words(script_base, {0x783D0000, 0x00000011, c.w1, c.w2, int_word, 1});
            rig.words(script_base + 0x20, {int_word, 2});
            rig.set(SFBR, 0x00);
            if (stepping) {
                EXPECT_EQ(rig.run_stepwise(script_base), 0x84) << c.name;
            } else {
                rig.start(script_base);
                rig.run(100);
                EXPECT_EQ(rig.get(DSTAT), 0x84) << c.name;
            }
            EXPECT_EQ(rig.get(SFBR), c.want_sfbr) << c.name << ", stepping " << stepping;
            EXPECT_EQ(rig.get32(DSPS), c.want_dsps) << c.name << ", stepping " << stepping;
        }
    }
}

// ---- JUMP, CALL, RETURN, INT ----

// The instruction under test at script_base; INT 0xA after it (not taken), INT 0xB at
// +0x10 (the target), INT 0xC at -8 (the target of a backward relative jump).
struct TransferCase {
    const char* name;
    uint32_t w1, w2;
    uint8_t sfbr;
    uint32_t temp;  // before
    uint32_t want_dsps;
    uint32_t want_temp;
    uint8_t want_dstat;
};

constexpr uint32_t after_it = script_base + 8, target = script_base + 0x10, behind = script_base - 8;

class Transfer : public ::testing::TestWithParam<TransferCase> {};

// Free running and single-stepped (the engine's fast and general paths) alike.
TEST_P(Transfer, GoesWhereItsConditionSays) {
    const TransferCase& c = GetParam();
    for (bool stepping : {false, true}) {
        ScriptRig rig;
        rig.words(behind, {int_word, 0xC, c.w1, c.w2, int_word, 0xA, int_word, 0xB});
        rig.set(SFBR, c.sfbr);
        rig.set32(TEMP, c.temp);
        if (stepping) {
            EXPECT_EQ(rig.run_stepwise(script_base), c.want_dstat);
        } else {
            rig.start(script_base);
            rig.run(100);
            EXPECT_EQ(rig.get(DSTAT), c.want_dstat);
        }
        EXPECT_EQ(rig.get32(DSPS), c.want_dsps) << "stepping " << stepping;
        EXPECT_EQ(rig.get32(TEMP), c.want_temp) << "stepping " << stepping;
        uint32_t stop_at = c.want_dsps == 0xA   ? after_it
                           : c.want_dsps == 0xB ? target
                           : c.want_dsps == 0xC ? behind
                                                : script_base;
        EXPECT_EQ(rig.get32(DSP), stop_at + 8) << "stepping " << stepping;
        EXPECT_EQ(rig.get(SFBR), c.sfbr);  // conditions only read it
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, Transfer, ::testing::Values(
    TransferCase{"jump_always", 0x80080000, target, 0, 0, 0xB, 0, 0x84},
    TransferCase{"jump_false_form_without_test_never", 0x80000000, target, 0, 0, 0xA, 0, 0x84},
    TransferCase{"jump_relative_forward", 0x80880000, 0x000008, 0, 0, 0xB, 0, 0x84},
    TransferCase{"jump_relative_backward", 0x80880000, 0xFFFFF0, 0, 0, 0xC, 0, 0x84},
    TransferCase{"jump_if_data_equal", 0x800C0012, target, 0x12, 0, 0xB, 0, 0x84},
    TransferCase{"jump_if_data_differs", 0x800C0012, target, 0x13, 0, 0xA, 0, 0x84},
    TransferCase{"jump_if_data_under_mask", 0x800C0F10, target, 0x1F, 0, 0xB, 0, 0x84},
    TransferCase{"jump_if_data_outside_mask", 0x800C0F10, target, 0x2F, 0, 0xA, 0, 0x84},
    TransferCase{"jump_if_not_data_equal", 0x80040000, target, 0x00, 0, 0xA, 0, 0x84},
    TransferCase{"jump_if_not_data_differs", 0x80040000, target, 0x01, 0, 0xB, 0, 0x84},
    // no target on the bus: the phase lines read DATA OUT
    TransferCase{"jump_if_phase", 0x800A0000, target, 0, 0, 0xB, 0, 0x84},
    TransferCase{"jump_if_other_phase", 0x830A0000, target, 0, 0, 0xA, 0, 0x84},
    TransferCase{"jump_if_phase_and_data_both", 0x800E0005, target, 0x05, 0, 0xB, 0, 0x84},
    TransferCase{"jump_if_phase_and_data_one", 0x800E0005, target, 0x06, 0, 0xA, 0, 0x84},
    TransferCase{"call_saves_return_in_temp", 0x88080000, target, 0, 0x99, 0xB, after_it, 0x84},
    TransferCase{"call_relative", 0x88880000, 0x000008, 0, 0x99, 0xB, after_it, 0x84},
    TransferCase{"call_not_taken_keeps_temp", 0x880C0001, target, 0, 0x99, 0xA, 0x99, 0x84},
    TransferCase{"return_through_temp", 0x90080000, 0, 0, target, 0xB, target, 0x84},
    TransferCase{"return_not_taken", 0x90040000, 0, 0, target, 0xA, target, 0x84},
    TransferCase{"int_vector_in_dsps", 0x98080000, 0x42, 0, 0, 0x42, 0, 0x84},
    TransferCase{"int_if_not_taken", 0x980C0001, 0x42, 0, 0, 0xA, 0, 0x84},
    TransferCase{"breakpoint_shape", 0x98080000, 0xFFFFFFFF, 0, 0, 0xFFFFFFFF, 0, 0x84},
    TransferCase{"opcode_four_illegal", 0xA0080000, target, 0, 0, target, 0, 0x81},
    TransferCase{"opcode_seven_illegal", 0xB8080000, target, 0, 0, target, 0, 0x81}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransferNesting, ANestedCallOverwritesTheOneReturnAddress) {
    ScriptRig rig;
    // 0: CALL 0x20 | 0x20: CALL 0x40; 0x28: RETURN | 0x40: RETURN. The inner RETURN
    // comes back to 0x28; the outer one finds TEMP still at 0x28 and spins there.
    rig.words(script_base, {0x88080000, script_base + 0x20, int_word, 1});
    rig.words(script_base + 0x20, {0x88080000, script_base + 0x40, 0x90080000, 0, int_word, 2});
    rig.words(script_base + 0x40, {0x90080000, 0});
    rig.start(script_base);
    rig.run(1000);
    ASSERT_TRUE(rig.running());
    EXPECT_EQ(rig.get32(TEMP), script_base + 0x28);
    EXPECT_EQ(rig.get32(DSP), script_base + 0x28);
    rig.abort();
    EXPECT_EQ(rig.get(DSTAT), 0x90);
}

// ---- memory move ----

struct MemoryMoveCase {
    const char* name;
    uint32_t count, from, to;
    std::vector<uint8_t> want;  // at `to` afterwards (nothing read back when empty)
    uint32_t check_at;          // where to read `want`
};

class MemoryMove : public ::testing::TestWithParam<MemoryMoveCase> {};

TEST_P(MemoryMove, CopiesAndLeavesTheCountersAsTheChipDoes) {
    const MemoryMoveCase& c = GetParam();
    ScriptRig rig;
    rig.bytes(data_base, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    rig.words(script_base, {0xC0000000 | c.count, c.from, c.to, int_word, 7});
    rig.set32(TEMP, 0x5555AAAA);
    rig.start(script_base, true);
    rig.run(1000, 1);  // one unit a slice: the move resumes where it was
    EXPECT_EQ(rig.get(DSTAT), 0x88);
    EXPECT_EQ(rig.get32(DSP), script_base + 12);
    EXPECT_EQ(rig.get32(DBC) & 0xFFFFFF, 0u);
    EXPECT_EQ(rig.get32(DNAD), c.to + c.count);
    EXPECT_EQ(rig.get32(TEMP), 0x5555AAAAu);
    if (!c.want.empty()) {
        EXPECT_EQ(rig.memory(c.check_at, uint32_t(c.want.size())), c.want);
    }
}

constexpr uint32_t beyond = 0x00200000;  // past the simulated megabyte

INSTANTIATE_TEST_SUITE_P(Ranges, MemoryMove, ::testing::Values(
    MemoryMoveCase{"ram_to_ram", 16, data_base, data_base + 0x100,
                   {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, data_base + 0x100},
    MemoryMoveCase{"overlap_upwards_repeats_like_a_byte_copy", 6, data_base, data_base + 2,
                   {1, 2, 1, 2, 1, 2, 1, 2}, data_base},
    MemoryMoveCase{"overlap_downwards", 6, data_base + 2, data_base, {3, 4, 5, 6, 7, 8, 7, 8}, data_base},
    MemoryMoveCase{"from_nothing_reads_ff", 4, beyond, data_base, {0xFF, 0xFF, 0xFF, 0xFF, 5}, data_base},
    MemoryMoveCase{"wraps_at_the_end_of_the_address_space", 8, 0xFFFFFFFC, data_base,
                   {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 9}, data_base},
    MemoryMoveCase{"to_nothing_is_lost", 4, data_base, beyond, {}, 0},
    MemoryMoveCase{"into_rom_is_ignored", 4, data_base, 0xFE000, {'Z', 'I', 'N', 'T'}, 0xFE000},
    MemoryMoveCase{"into_video_memory", 2, data_base, 0xB8000, {1, 2}, 0xB8000},
    MemoryMoveCase{"across_the_end_of_ram", 4, data_base, 0x9FFFE, {1, 2, 0xFF, 0xFF}, 0x9FFFE},
    MemoryMoveCase{"count_zero_moves_nothing", 0, data_base, data_base + 0x100, {0, 0}, data_base + 0x100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryMoveSide, IntoTheCardsOwnWindowWritesItsRegisters) {
    ScriptRig rig;
    constexpr uint32_t window = 0xD800 * 16 + 0x7E00;
    rig.bytes(data_base, {0xAB, 0x80});
    // SRTCHB0 := 0xAB through the window, then ISTAT := 0x80: the chip aborts itself.
    rig.words(script_base, {0xC0000001, data_base, window + SRTCHB, 0xC0000001, data_base + 1, window + ISTAT,
                            int_word, 1});
    rig.start(script_base);
    rig.run(1000);
    EXPECT_FALSE(rig.running());
    EXPECT_EQ(rig.get(SRTCHB), 0xAB);
    EXPECT_EQ(rig.get(DSTAT), 0x90);
    EXPECT_EQ(rig.get32(DSP), script_base + 24);
}

// ---- words that are no instruction ----

struct IllegalCase {
    const char* name;
    uint32_t w1, w2;
};

class Illegal : public ::testing::TestWithParam<IllegalCase> {};

TEST_P(Illegal, StopsWithDspPastTheWords) {
    const IllegalCase& c = GetParam();
    ScriptRig rig;
    rig.words(data_base, {0, data_base + 0x40});  // an empty table entry, an indirect pointer
    rig.set32(SRTCHA, data_base);
    rig.words(script_base, {c.w1, c.w2, int_word, 1});
    rig.start(script_base);
    rig.run(100);
    EXPECT_EQ(rig.get(DSTAT), 0x81);
    EXPECT_EQ(rig.get(SSTAT0), 0x00);
    EXPECT_EQ(rig.get32(DSP), script_base + 8);
    EXPECT_EQ(rig.get32(DBC) >> 24, c.w1 >> 24);  // DCMD as fetched
}

INSTANTIATE_TEST_SUITE_P(Words, Illegal, ::testing::Values(
    IllegalCase{"all_zero", 0x00000000, 0x00000000},
    IllegalCase{"block_move_count_zero_when", 0x08000000, data_base},
    IllegalCase{"block_move_without_when", 0x00000010, data_base},
    IllegalCase{"table_entry_count_zero", 0x19000000, 0},
    IllegalCase{"indirect_and_table", 0x39000010, 0},
    IllegalCase{"class_three_not_memory_move", 0xC1000004, data_base},
    IllegalCase{"class_three_all_ones", 0xFFFFFFFF, 0xFFFFFFFF}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu::test
