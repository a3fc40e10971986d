#pragma once
// Names for the cases of a parameterised test that stay the same from build to build
// and say what the case is: its text with letters and digits kept, blanks as '_', and
// other characters spelt out.
#include <string>
#include <string_view>

namespace zintu::test {

std::string readable_test_name(std::string_view text);

} // namespace zintu::test
