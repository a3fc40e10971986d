/*
 * Feeds terminal bytes to the key decoder and compares the keys it gives with BIOS key words,
 * which hold the scan code in the high byte and the character in the low byte. Most cases are
 * table rows that run through one helper, which passes each read in with a made-up time, so no
 * test sleeps. The tests at the end drive the decoder directly, where exact times, added
 * sequences, the mode without UTF-8 or clearing matter.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "support/test_names.h"

namespace zintu {
namespace {

struct DecoderCase {
    const char* name;
    std::vector<std::string> reads;  // bytes as they come from the terminal, read by read
    // When false, the keys must come without any wait, as the helper does not move the clock on
    // after the last read.
    bool then_quiet;                 // nothing more comes: the Esc delay passes
    // The whole expected output, in order; empty when the bytes must give no key.
    std::vector<uint16_t> keys;
};

// Lets GoogleTest print a failing parameter by its name.
std::ostream& operator<<(std::ostream& os, const DecoderCase& c) { return os << c.name; }

// Each read comes 5 ms after the one before, well within the Esc delay.
std::vector<uint16_t> decode(const DecoderCase& c) {
    KeyDecoder decoder;
    int64_t t = 1000;
    for (const std::string& bytes : c.reads) {
        // Old bytes are judged at the new time before new ones join them. The second read comes at
        // 1005, so an Esc from 1000 is still waiting and can combine with it.
        decoder.expire(t);
        decoder.feed(bytes, t);
        t += 5;
    }
    // A full second is far past the delay, so bytes still held must now become keys or be dropped.
    if (c.then_quiet) decoder.expire(t + 1000);
    std::vector<uint16_t> keys;
    while (decoder.has_key()) keys.push_back(decoder.take_key());
    return keys;
}

class KeyDecoderTable : public testing::TestWithParam<DecoderCase> {};

// GoogleTest allows only letters, digits and underscores in these names, while the case names hold
// spaces and signs.
std::string case_name(const testing::TestParamInfo<DecoderCase>& info) {
    return test::readable_test_name(info.param.name);
}

TEST_P(KeyDecoderTable, GivesTheBiosKeyWords) {
    const DecoderCase& c = GetParam();
    std::vector<uint16_t> keys = decode(c);
    // Stops on a differing count, since the loop indexes both lists by the same number.
    ASSERT_EQ(keys.size(), c.keys.size()) << c.name;
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(keys[i], c.keys[i]) << c.name << " key " << i << std::hex << ": 0x" << keys[i];
}

// Shift changes only the character: 'a' is 0x1E61 and 'A' is 0x1E41, both with scan code 0x1E.
// Ctrl+A keeps that scan code with character 1. CR and LF in a row are two Enter keys, not one
// line end.
const DecoderCase typed_cases[] = {
    {"letter", {"a"}, false, {0x1E61}},
    {"shifted letter", {"A"}, false, {0x1E41}},
    {"digit and its shift", {"1!"}, false, {0x0231, 0x0221}},
    {"punctuation", {"/?~ "}, false, {0x352F, 0x353F, 0x297E, key::space}},
    {"ctrl A", {"\x01"}, false, {0x1E01}},
    {"ctrl C, S and Z arrive as keys", {"\x03\x13\x1a"}, false, {0x2E03, 0x1F13, 0x2C1A}},
    {"backspace as DEL", {"\x7f"}, false, {key::backspace}},
    {"backspace as BS", {"\x08"}, false, {key::backspace}},
    {"tab", {"\t"}, false, {key::tab}},
    {"enter as CR and as LF", {"\r\n"}, false, {key::enter, key::enter}},
    {"several keys in one read", {"ab\x1b[Bc"}, false, {0x1E61, 0x3062, key::down, 0x2E63}},
};
INSTANTIATE_TEST_SUITE_P(Typed, KeyDecoderTable, testing::ValuesIn(typed_cases), case_name);

// Alt keys have character 0, so Alt+F is 0x2100 with or without Shift. "Esc [" and "Esc O" also
// begin longer sequences, so they become Alt keys only after the delay. Some literals are written
// in two parts because f, F and 1 are hex digits and would be taken into the \x1b escape.
const DecoderCase escape_cases[] = {
    {"lone esc once the delay passes", {"\x1b"}, true, {key::esc}},
    {"two escs", {"\x1b\x1b"}, true, {key::esc, key::esc}},
    {"alt f", {"\x1b" "f"}, false, {0x2100}},
    {"alt shift f", {"\x1b" "F"}, false, {0x2100}},
    {"alt x", {"\x1bx"}, false, {0x2D00}},
    {"alt 1", {"\x1b" "1"}, false, {0x7800}},
    {"alt [ alone", {"\x1b["}, true, {0x1A00}},
    {"alt O alone", {"\x1bO"}, true, {0x1800}},
    {"alt backspace", {"\x1b\x7f"}, false, {0x0E00}},
};
INSTANTIATE_TEST_SUITE_P(Escape, KeyDecoderTable, testing::ValuesIn(escape_cases), case_name);

// The modifier parameter is 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl. In "Esc [ 1 ; 5 A" the 5
// is thus Ctrl and gives 0x8D00, while 2 is Shift, which leaves an arrow as it is. The rxvt forms
// mark the modifier by a lower-case letter or by a final $ or ^ instead. Keypad digits come out as
// the keys of the top row: 0 is 0x0B30.
const DecoderCase cursor_cases[] = {
    {"csi arrows", {"\x1b[A\x1b[B\x1b[D\x1b[C"}, false, {key::up, key::down, key::left, key::right}},
    {"application arrows", {"\x1bOA\x1bOB\x1bOD\x1bOC"}, false, {key::up, key::down, key::left, key::right}},
    {"home in four forms", {"\x1b[H\x1bOH\x1b[1~\x1b[7~"}, false, {key::home, key::home, key::home, key::home}},
    {"end in four forms", {"\x1b[F\x1bOF\x1b[4~\x1b[8~"}, false, {key::end, key::end, key::end, key::end}},
    {"page keys, insert, delete", {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~"}, false, {key::pgup, key::pgdn, key::ins, key::del}},
    {"shift tab", {"\x1b[Z"}, false, {0x0F00}},
    {"ctrl up", {"\x1b[1;5A"}, false, {0x8D00}},
    {"ctrl left and right", {"\x1b[1;5D\x1b[1;5C"}, false, {0x7300, 0x7400}},
    {"shift up is up", {"\x1b[1;2A"}, false, {key::up}},
    {"alt down", {"\x1b[1;3B"}, false, {0xA000}},
    {"ctrl delete", {"\x1b[3;5~"}, false, {0x9300}},
    {"rxvt shift arrows", {"\x1b[a\x1b[d"}, false, {key::up, key::left}},
    {"rxvt ctrl arrows", {"\x1bOa\x1bOc"}, false, {0x8D00, 0x7400}},
    {"rxvt shift and ctrl home", {"\x1b[7$\x1b[7^"}, false, {key::home, 0x7700}},
    {"alt arrow as esc esc sequence", {"\x1b\x1b[A"}, false, {key::up}},
    {"keypad in application mode", {"\x1bOM\x1bOp\x1bOy\x1bOk"}, false, {key::enter, 0x0B30, 0x0A39, 0x0D2B}},
};
INSTANTIATE_TEST_SUITE_P(Cursor, KeyDecoderTable, testing::ValuesIn(cursor_cases), case_name);

// The numbers before the tilde have gaps, with F5 at 15 and F6 at 17, so they cannot be turned
// into keys by one subtraction. Shifted keys count on from 0x54 and Ctrl keys from 0x5E: Ctrl+F5
// is 0x5E + 4 = 0x62.
const DecoderCase function_cases[] = {
    {"F1-F4 as SS3", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, false, {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
    {"F1-F4 as CSI tilde", {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~"}, false, {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
    {"F1-F5 of the linux console", {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}, false,
     {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
    {"F5-F10", {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}, false,
     {0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400}},
    {"F11 F12", {"\x1b[23~\x1b[24~"}, false, {0x8500, 0x8600}},
    {"shift F1 and ctrl F5", {"\x1b[1;2P\x1b[15;5~"}, false, {0x5400, 0x6200}},
    {"rxvt shift F3", {"\x1b[25~"}, false, {0x5600}},
};
INSTANTIATE_TEST_SUITE_P(Function, KeyDecoderTable, testing::ValuesIn(function_cases), case_name);

// Most rows end in an ordinary key, which shows that the decoder drops exactly the sequence and no
// more. The mouse report, for one, has three bytes after its M, here a space and two exclamation
// marks, and then q is a key again. A control byte inside a sequence ends it and still counts as a
// key.
const DecoderCase swallowed_cases[] = {
    {"unknown tilde code", {"\x1b[99~a"}, false, {0x1E61}},
    {"device attributes report", {"\x1b[?1;2cb"}, false, {0x3062}},
    {"focus report", {"\x1b[I\x1b[O"}, false, {}},
    {"paste brackets", {"\x1b[200~x\x1b[201~"}, false, {0x2D78}},
    {"mouse report", {"\x1b[M !!q"}, false, {0x1071}},
    {"unknown linux console form", {"\x1b[[Zq"}, false, {0x1071}},
    {"unfinished sequence when quiet", {"\x1b[1;5"}, true, {}},
    {"sequence broken off by a control byte", {"\x1b[1\r"}, false, {key::enter}},
    {"overlong garbage", {"\x1b[" + std::string(40, '1') + "~q"}, false, {0x1071}},
};
INSTANTIATE_TEST_SUITE_P(Swallowed, KeyDecoderTable, testing::ValuesIn(swallowed_cases), case_name);

// Reads can end anywhere, so an unfinished sequence must be kept until the next read. The second
// part comes 5 ms later, and the result must be the same as for one read.
const DecoderCase split_cases[] = {
    {"csi split after the bracket", {"\x1b[", "A"}, false, {key::up}},
    {"ss3 split after esc", {"\x1b", "OA"}, false, {key::up}},
    {"modified key split in the parameters", {"\x1b[1;", "5A"}, false, {0x8D00}},
    {"alt letter split", {"\x1b", "f"}, false, {0x2100}},
    {"utf-8 split", {"\xc3", "\xa9"}, false, {0x0082}},
};
INSTANTIATE_TEST_SUITE_P(Split, KeyDecoderTable, testing::ValuesIn(split_cases), case_name);

// A character beyond ASCII becomes its code page 437 byte with scan code 0, so U+2591 gives
// 0x00B0. One without such a byte, like the euro sign, is dropped whole, and the letter after it
// still arrives.
const DecoderCase utf8_cases[] = {
    {"e acute", {"\xc3\xa9"}, false, {0x0082}},
    {"u umlaut and pound", {"\xc3\xbc\xc2\xa3"}, false, {0x0081, 0x009C}},
    {"light shade", {"\xe2\x96\x91"}, false, {0x00B0}},
    {"no-break space", {"\xc2\xa0"}, false, {0x00FF}},
    {"euro has no byte", {"\xe2\x82\xac" "a"}, false, {0x1E61}},
    {"stray bytes", {"\xff\x80" "a"}, false, {0x1E61}},
    {"cut short", {"\xe2\x96"}, true, {}},
};
INSTANTIATE_TEST_SUITE_P(Utf8, KeyDecoderTable, testing::ValuesIn(utf8_cases), case_name);

// xterm's modified keys ("Esc [ 27 ; m ; code ~") and the progressive keyboard
// protocol ("Esc [ code ; m u"): the Ctrl letters a plain terminal cannot send apart
// from Backspace, Tab, LF, Enter and Esc, and the keys that still must work.
const DecoderCase extended_cases[] = {
    {"modified ctrl H I J M", {"\x1b[27;5;104~\x1b[27;5;105~\x1b[27;5;106~\x1b[27;5;109~"}, false,
     {0x2308, 0x1709, 0x240A, 0x320D}},
    {"modified ctrl bracket", {"\x1b[27;5;91~"}, false, {0x1A1B}},
    {"modified ctrl shift H", {"\x1b[27;6;72~"}, false, {0x2308}},
    {"modified alt and ctrl alt", {"\x1b[27;3;102~\x1b[27;7;102~"}, false, {0x2100, 0x2100}},
    {"modified plain keys", {"\x1b[27;5;13~\x1b[27;2;9~\x1b[27;5;9~\x1b[27;5;127~"}, false,
     {0x1C0A, 0x0F00, 0x9400, 0x0E7F}},
    {"modified ctrl digit as the digit", {"\x1b[27;5;49~"}, false, {0x0231}},
    {"modified shift letter", {"\x1b[27;2;97~"}, false, {0x1E41}},
    {"protocol ctrl H I J M", {"\x1b[104;5u\x1b[105;5u\x1b[106;5u\x1b[109;5u"}, false,
     {0x2308, 0x1709, 0x240A, 0x320D}},
    {"protocol esc enter tab backspace", {"\x1b[27u\x1b[13u\x1b[9;2u\x1b[127u"}, false,
     {key::esc, key::enter, 0x0F00, key::backspace}},
    {"protocol ctrl C and alt X", {"\x1b[99;5u\x1b[120;3u"}, false, {0x2E03, 0x2D00}},
    {"protocol lock states ignored", {"\x1b[104;69u\x1b[97;129u"}, false, {0x2308, 0x1E61}},
    {"protocol alternate codes and text", {"\x1b[104:72;6:1;72u"}, false, {0x2308}},
    {"protocol keypad", {"\x1b[57400u\x1b[57414u\x1b[57417;5u\x1b[57413u"}, false,
     {0x0231, key::enter, 0x7300, 0x0D2B}},
    {"protocol modifier key alone", {"\x1b[57441;2ua"}, false, {0x1E61}},
    {"protocol flags reply", {"\x1b[?1ua"}, false, {0x1E61}},
    {"empty code", {"\x1b[ua"}, false, {0x1E61}},
};
// Both forms count modifiers as the arrows do, so 6 is Ctrl with Shift and 7 is Ctrl with Alt. The
// protocol adds 64 for Caps Lock and 128 for Num Lock, which must be masked out: 69 is 1 + 4 + 64,
// still plain Ctrl, and 129 is no modifier. Ctrl+H is told from Backspace by its scan code, 0x23.
INSTANTIATE_TEST_SUITE_P(Extended, KeyDecoderTable, testing::ValuesIn(extended_cases), case_name);

TEST(KeyDecoder, LoneEscWaitsForTheDelayOnly) {
    KeyDecoder decoder;
    decoder.feed("\x1b", 100);
    // One millisecond early, the Esc must still be held; at the deadline itself, below, it is
    // released.
    decoder.expire(100 + KeyDecoder::default_esc_delay_ms - 1);
    EXPECT_FALSE(decoder.has_key());
    EXPECT_TRUE(decoder.waiting());
    EXPECT_EQ(decoder.deadline_ms(), 100 + KeyDecoder::default_esc_delay_ms);
    decoder.expire(100 + KeyDecoder::default_esc_delay_ms);
    EXPECT_EQ(decoder.take_key(), key::esc);
    EXPECT_FALSE(decoder.waiting());
}

TEST(KeyDecoder, EscAndALetterTypedApartAreTwoKeys) {
    KeyDecoder decoder;
    decoder.feed("\x1b", 0);
    // The delay has passed before the letter comes, so the letter is a plain f, 0x2166, and not
    // Alt+F, 0x2100.
    decoder.expire(40);
    decoder.feed("f", 60);
    EXPECT_EQ(decoder.take_key(), key::esc);
    EXPECT_EQ(decoder.take_key(), 0x2166);
    EXPECT_FALSE(decoder.has_key());
}

TEST(KeyDecoder, TimeoutElapsedResolvesAtOnce) {
    KeyDecoder decoder;
    decoder.feed("\x1b", 0);
    // No time is passed in, so the Esc must be released although the clock has not moved since it
    // came.
    decoder.timeout_elapsed();
    EXPECT_EQ(decoder.take_key(), key::esc);
}

TEST(KeyDecoder, TerminalSequencesComeFirstAndMayBeWaitedFor) {
    KeyDecoder decoder;
    decoder.add_sequence("\x1bzz", 0x3F00);
    decoder.add_sequence("z", 0x4000);  // not an Esc sequence: ignored
    decoder.feed("\x1bz", 0);
    // Esc z would be Alt+Z at once, but it also begins the added sequence, so the decoder has to
    // wait for more.
    EXPECT_FALSE(decoder.has_key());
    decoder.feed("z", 5);
    EXPECT_EQ(decoder.take_key(), 0x3F00);

    decoder.feed("\x1bz", 10);
    decoder.expire(100);
    EXPECT_EQ(decoder.take_key(), 0x2C00);  // Alt+Z after all

    decoder.feed("z", 110);
    // The plain letter, not 0x4000, shows that the second added sequence had no effect.
    EXPECT_EQ(decoder.take_key(), 0x2C7A);
}

TEST(KeyDecoder, WithoutUtf8HighBytesAreLatin1) {
    // With false as the second argument the bytes are Latin-1: 0xE9 is e acute and 0xA3 the pound
    // sign, giving the same words as their UTF-8 forms.
    KeyDecoder decoder(KeyDecoder::default_esc_delay_ms, false);
    decoder.feed("\xe9\xa3", 0);
    EXPECT_EQ(decoder.take_key(), 0x0082);
    EXPECT_EQ(decoder.take_key(), 0x009C);
}

TEST(KeyDecoder, ClearDropsWaitingBytesAndKeys) {
    KeyDecoder decoder;
    // Leaves one finished key in the queue and an unfinished sequence behind it, so both kinds of
    // state are there to clear.
    decoder.feed("a\x1b[", 0);
    decoder.clear();
    EXPECT_FALSE(decoder.has_key());
    EXPECT_FALSE(decoder.waiting());
    decoder.feed("A", 1);
    // Had the "Esc [" survived, this A would have completed it as the Up arrow.
    EXPECT_EQ(decoder.take_key(), 0x1E41);
}

} // namespace
} // namespace zintu
