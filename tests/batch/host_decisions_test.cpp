// What the [[host]] rules decide at a stop, one table: the vector matched exactly or
// under its mask, where a resume goes (dsp, dsp+8, a label), how often a rule fires,
// and END OF SCRIPTS, whose vector is the stop instruction's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/host_rules.h"
#include "batch/host_session.h"
#include "host/host_stop.h"
#include "listing/listing_fixture.h"
#include "listing/symbols.h"

namespace zintu::test {
namespace {

using What = HostAnswer::What;

// start: INT 1 / wait: INT 2 / done: INT 3; END OF SCRIPTS after them.
Listing three_labels() {
    // The instructions are eight bytes long, so the labels stand at 0, 8 and 0x10 in the listing.
    Listing l;
    l.data("00000000", "start:").code("00000000", "98080000", "00000001", "INT 1");
    l.data("00000008", "wait:").code("00000008", "98080000", "00000002", "INT 2");
    l.data("00000010", "done:").code("00000010", "98080000", "00000003", "INT 3");
    return l;
}

// resume_at and at_label count only for a resume, and success only for a finish; the test ignores
// them otherwise, so their defaults can stand.
struct Answer {
    What what;
    uint32_t resume_at = 0;  // from the stop's DSP, unless `at_label`
    const char* at_label = nullptr;
    bool success = false;
};

struct DecisionCase {
    const char* name;
    // This text follows a "[[host]]" header that the test supplies, so the first rule starts
    // without one and a second rule has to bring its own.
    const char* rules;
    uint32_t vector;
    bool end_of_scripts;
    std::vector<Answer> answers;  // at the same stop, again and again
};

constexpr uint32_t dsp = 0x00020010;  // where the stops leave DSP

// Under the mask 0x00ff, 0x1280 gives 0x80 and matches, while 0x1281 gives 0x81 and does not. A
// mask of 0 with a value of 0 matches any vector, which makes the second rule in
// PastItsMaxTheNextRuleThatMatches a catch-all: it answers once the first has used up its max of
// 1.
const DecisionCase decision_cases[] = {
    {"MaskedMatchesUnderItsMask", "on_int_masked = { value = 0x0080, mask = 0x00ff }\nresume = \"dsp\"\n", 0x1280, false,
     {{What::resume, dsp}}},
    {"MaskedMissesAnotherMaskedValue", "on_int_masked = { value = 0x0080, mask = 0x00ff }\nresume = \"dsp\"\n", 0x1281,
     false, {{What::none}}},
    {"ExactMissesWhatOnlyTheMaskWouldMatch", "on_int = 0x0080\nresume = \"dsp\"\n", 0x1280, false, {{What::none}}},
    {"ResumeAtDsp", "on_int = 1\nresume = \"dsp\"\n", 1, false, {{What::resume, dsp}}},
    {"ResumePastDspIsEightBytesOn", "on_int = 1\nresume = \"dsp+8\"\n", 1, false, {{What::resume, dsp + 8}}},
    {"ResumeAtALabel", "on_int = 1\nresume = \"wait\"\n", 1, false, {{What::resume, 0, "wait"}}},
    {"ARuleFiresItsMaxThenTakesNoMore", "on_int = 1\nresume = \"dsp\"\nmax = 2\n", 1, false,
     {{What::resume, dsp}, {What::resume, dsp}, {What::none}, {What::none}}},
    {"PastItsMaxTheNextRuleThatMatches",
     "on_int = 1\nresume = \"dsp\"\nmax = 1\n[[host]]\non_int_masked = { value = 0, mask = 0 }\nend = \"failure\"\n", 1,
     false, {{What::resume, dsp}, {What::finish, 0, nullptr, false}}},
    {"EndOfScriptsIsNoOtherVectorsStop", "on_int = 1\nresume = \"dsp\"\n", 0xFFFFFFFF, true, {{What::none}}},
    {"EndOfScriptsIsTheStopInstructionsVector", "on_int = 0xFFFFFFFF\nend = \"success\"\n", 0xFFFFFFFF, true,
     {{What::finish, 0, nullptr, true}}},
};

class HostDecision : public ListingTest, public ::testing::WithParamInterface<DecisionCase> {
protected:
    // The listing is loaded before the test body creates the session, so a rule that resumes at
    // "wait" has a label to find. EXPECT_EQ is used because ASSERT_EQ cannot return from a
    // constructor.
    HostDecision() { EXPECT_EQ(load(three_labels()), 1); }

    static StopReport interrupt_stop(uint32_t vector, bool end_of_scripts) {
        StopReport stop;
        stop.causes.dma_interrupt = stop.causes.interrupt_instruction = true;
        // END OF SCRIPTS is reported as an interrupt instruction with two further causes set, so
        // the interrupt causes above hold for both kinds of stop.
        stop.causes.breakpoint = stop.causes.end_of_scripts = end_of_scripts;
        stop.dstat = stop_cause::dstat_fifo_empty | stop_cause::dstat_interrupt_instruction;
        stop.dsps = vector;
        stop.dsp = dsp;
        return stop;
    }
};

TEST_P(HostDecision, IsTheRulesAnswer) {
    const DecisionCase& c = GetParam();
    std::string error;
    // The target table comes first so that the text is a bus description with a device in it, not
    // rules alone.
    auto rules = parse_host_rules(std::string("[[target]]\nid = 0\n[[host]]\n") + c.rules, "bus.toml", error);
    ASSERT_TRUE(rules) << error;
    // One session serves all the answers of a case, because the count of how often a rule has
    // fired must carry over from stop to stop. With max = 2 the third and fourth stops get no
    // answer.
    HostSession host(*rules, "T.LIS");
    ASSERT_FALSE(host.prepare());
    int number = 0;
    for (const Answer& expected : c.answers) {
        // The stop is rebuilt with the same vector and DSP each time; only its number rises,
        // starting at 1.
        HostAnswer a = host.at_stop(host_stop_of(interrupt_stop(c.vector, c.end_of_scripts), ++number, 0));
        EXPECT_EQ(a.what, expected.what) << "stop " << number;
        if (expected.what == What::resume) {
            // The label's address is looked up, not written as 8, so the expectation follows
            // wherever the listing is loaded. The result is dereferenced unchecked, so a row may
            // name only labels from three_labels.
            uint32_t at = expected.at_label != nullptr ? *find_label(expected.at_label)->address : expected.resume_at;
            EXPECT_EQ(a.resume_at, at) << "stop " << number;
        }
        if (expected.what == What::finish) {
            EXPECT_EQ(a.success, expected.success) << "stop " << number;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, HostDecision, ::testing::ValuesIn(decision_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu::test
