#pragma once
// The JUnit XML that CI systems read: one testsuite, one testcase per script (its class
// the folder the listing was named in, its exit status in the property "status"); a script
// whose stop is not the one expected has a <failure> (its summary as the message, the
// stop report as the text), one that could not run an <error>; every report is also in
// the testcase's <system-out>.
#include <string>
#include <vector>

#include "batch/suite_run.h"

namespace zintu {

std::string junit_xml(const std::vector<ScriptOutcome>& outcomes, double seconds);

// Text made safe for XML 1.0: markup characters as entities, control characters and
// bytes that are not UTF-8 as U+FFFD.
std::string xml_text(const std::string& text);
// The same for an attribute's value, where a reader would turn a line end or a tab into
// a blank: those as character references (&#10;, &#9;, &#13;).
std::string xml_attribute(const std::string& text);

} // namespace zintu
