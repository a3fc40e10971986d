// A suite's scripts whose process ended without an outcome are reported like every
// other script that did not run: the same JSON object, never a null.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "batch/suite_run.h"

namespace zintu::test {
namespace {

// Runs three scripts through run_scripts with a runner that lets one finish, kills the process of
// the second and makes the third leave early, then checks the outcomes of the last two. The runner
// works in a process of its own, so raise and _exit end that process and not the test. Outcomes
// are looked up by the index of their script.
TEST(SuiteRun, AScriptWhoseProcessDiedGetsTheObjectEveryScriptGets) {
    std::vector<BatchOptions> scripts(3);
    scripts[0].listing = "GOOD.LIS";
    scripts[1].listing = "KILLED.LIS";
    scripts[2].listing = "QUIT.LIS";
    ScriptRunner run = [](const BatchOptions& options) {
        if (options.listing == "KILLED.LIS") ::raise(SIGKILL);
        // _exit leaves without exit handlers or flushing of stdio buffers, so the process ends
        // with 7 and gives no outcome.
        if (options.listing == "QUIT.LIS") ::_exit(7);
        ScriptOutcome o;
        o.listing = options.listing;
        o.status = batch_status::success;
        o.json = {{"listing", options.listing}, {"status", 0}, {"passed", true}, {"summary", "INT 0x1"}};
        return o;
    };
    std::vector<ScriptOutcome> outcomes = run_scripts(scripts, 2, run, [](const ScriptOutcome&) {});
    ASSERT_EQ(outcomes.size(), 3u);
    // Outcome 0 carries the JSON its runner made. The loop starts at 1, with the two whose JSON
    // had to be made for them.
    for (size_t k = 1; k < 3; ++k) {
        const nlohmann::ordered_json& j = outcomes[k].json;
        ASSERT_TRUE(j.is_object()) << k << ": " << j.dump();
        EXPECT_EQ(j["listing"], scripts[k].listing);
        EXPECT_EQ(j["status"], batch_status::cannot_load);
        EXPECT_EQ(j["passed"], false);
        EXPECT_EQ(j["end"], "not_run");
        EXPECT_EQ(j["summary"], outcomes[k].summary);
        EXPECT_EQ(j["problems"], nlohmann::ordered_json::array({outcomes[k].summary}));
    }
    EXPECT_EQ(outcomes[1].summary, "its process was killed by signal 9 before giving an outcome");
    EXPECT_EQ(outcomes[2].summary, "its process ended with status 7 before giving an outcome");
    EXPECT_EQ(outcomes[0].json["passed"], true);
}

} // namespace
} // namespace zintu::test
