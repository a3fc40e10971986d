/*
 * Runs parse_number over a table of texts, one test run per row, and compares the result with the
 * signed 32-bit value expected. The last argument of the suite names each run from its row's text,
 * and gtest needs those names to be unique, so a new row must not repeat a name.
 */
#include <gtest/gtest.h>

#include "support/test_names.h"
#include "platform/number_parser.h"

namespace zintu {
namespace {

struct NumberCase {
    const char* text;
    int32_t expected;
};

class NumberParser : public ::testing::TestWithParam<NumberCase> {};

// The quotes in the failure message make blanks and an empty text visible.
TEST_P(NumberParser, ReadsTheNumberThatBeginsTheText) {
    EXPECT_EQ(parse_number(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// Values wrap modulo 2^32: 4294967296 gives 0, and 0x123456789 keeps its low 32 bits, 0x23456789.
// A leading 0 means octal, so 017 is 8 + 7 = 15, while 09 stops at the 9 and gives 0.
INSTANTIATE_TEST_SUITE_P(Forms, NumberParser, ::testing::Values(
    NumberCase{"?", 63},
    NumberCase{"  ?x", 63},
    NumberCase{"-?", 0},
    NumberCase{"0x1F", 31},
    NumberCase{"0x1f", 31},
    NumberCase{"-0x10", -16},
    NumberCase{"0X10", 0},
    NumberCase{"0x", 0},
    NumberCase{"0x 1a", 26},          // the hexadecimal reading skips blanks itself
    NumberCase{"0x0x10", 16},         // and takes a prefix of its own
    NumberCase{"0xFFFFFFFF", -1},
    NumberCase{"0x123456789", 0x23456789},
    NumberCase{"0b101", 5},
    NumberCase{"0b11111111", 255},
    NumberCase{"0b1000000000000000", 32768},
    NumberCase{"0b110000000000000000000000000000001", int32_t(0x80000001u)},  // 33 digits: the last 32
    NumberCase{"0b", 0},
    NumberCase{"0b2", 0},
    NumberCase{"-0b11", -3},
    NumberCase{"017", 15},
    NumberCase{"09", 0},
    NumberCase{"0", 0},
    NumberCase{"-017", -15},
    NumberCase{"   42abc", 42},
    NumberCase{"\t42", 42},
    NumberCase{"- 5", -5},
    NumberCase{"- 0x10", 0},
    NumberCase{"+7", 7},
    NumberCase{"-+7", -7},
    NumberCase{"4294967295", -1},
    NumberCase{"4294967296", 0},
    NumberCase{"-2147483648", INT32_MIN},
    NumberCase{"", 0},
    NumberCase{"    ", 0},
    NumberCase{"abc", 0},
    NumberCase{"5;", 5}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return test::readable_test_name(info.param.text); });

} // namespace
} // namespace zintu
