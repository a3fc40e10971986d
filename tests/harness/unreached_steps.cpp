// In the tests, a check or a held key a run never reached fails the current test.
#include <gtest/gtest.h>

#include <string>

#include "support/harness.h"

namespace zintu::test {
namespace {

void fail_test(const std::string& text) { ADD_FAILURE() << text; }

[[maybe_unused]] const bool installed = (unreached_steps_reporter = fail_test, true);

} // namespace
} // namespace zintu::test
