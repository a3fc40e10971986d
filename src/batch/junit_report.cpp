/*
 * Writes the outcomes of a suite as XML by joining strings, without an XML library. Names,
 * summaries and reports therefore pass through xml_text or xml_attribute before they are added.
 * The outcomes are walked twice: first to count failures and errors, because the opening tags
 * carry the totals, then to write one testcase each.
 */
#include "batch/junit_report.h"

#include <cstdio>

namespace zintu {

namespace {

constexpr const char* replacement = "\xEF\xBF\xBD";

// The length of the UTF-8 sequence at text[i], 0 when none starts there.
size_t utf8_length(const std::string& text, size_t i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The top bits of the lead byte give the length: 0xC3 shifted right by 5 is 6, so two bytes. A
    // continuation byte such as 0x80 matches no pattern and gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text counts as none, which also keeps the loop below
    // inside the string.
    if (n == 0 || i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return 0;
    return n;
}

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// The folder a listing was named in, as the test's class: "." for none.
std::string folder_of(const std::string& listing) {
    size_t slash = listing.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // For "/a.LIS" the part before the slash is empty, so the root is named outright;
    // "tests/a.LIS" gives "tests".
    return slash == 0 ? "/" : listing.substr(0, slash);
}

bool failed(const ScriptOutcome& o) { return o.status == batch_status::other_stop || o.status == batch_status::limit_reached; }
// Defined as the remainder, so each status is exactly one of passed, failed or not run, and an
// unfamiliar one counts as an error.
bool not_run(const ScriptOutcome& o) { return o.status != batch_status::success && !failed(o); }

} // namespace

std::string xml_text(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        size_t n = utf8_length(text, i);
        if (n == 0) {
            out += replacement;
            // Only one byte is skipped, so a good sequence right after a bad byte survives: FF 41
            // becomes the replacement and then "A".
            ++i;
            continue;
        }
        if (n > 1) out += text.substr(i, n);
        else if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' && c != '\r') out += replacement;
        else out += c;
        i += n;
    }
    return out;
}

std::string xml_attribute(const std::string& text) {
    std::string out;
    // The references are added after xml_text has run; put in earlier, their "&" would itself be
    // escaped to "&amp;#10;".
    for (char c : xml_text(text)) {
        if (c == '\n') out += "&#10;";
        else if (c == '\t') out += "&#9;";
        else if (c == '\r') out += "&#13;";
        else out += c;
    }
    return out;
}

std::string junit_xml(const std::vector<ScriptOutcome>& outcomes, double seconds) {
    size_t failures = 0, errors = 0;
    for (const ScriptOutcome& o : outcomes) {
        // A bool adds 0 or 1.
        failures += failed(o);
        errors += not_run(o);
    }
    // There is a single suite, so the outer and inner elements share the same totals.
    std::string counts = " tests=\"" + std::to_string(outcomes.size()) + "\" failures=\"" + std::to_string(failures) +
                         "\" errors=\"" + std::to_string(errors) + "\" skipped=\"0\" time=\"" + seconds_text(seconds) + "\"";
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"zintu-run\"" + counts + ">\n";
    xml += "  <testsuite name=\"zintu-run\"" + counts + ">\n";
    for (const ScriptOutcome& o : outcomes) {
        xml += "    <testcase classname=\"" + xml_attribute(folder_of(o.listing)) + "\" name=\"" + xml_attribute(o.listing) +
               "\" time=\"" + seconds_text(o.seconds) + "\">\n";
        xml += "      <properties><property name=\"status\" value=\"" + std::to_string(o.status) + "\"/></properties>\n";
        // A passed script matches neither branch and gets no result element.
        if (failed(o))
            xml += "      <failure message=\"" + xml_attribute(o.summary) + "\" type=\"stop\">" + xml_text(o.report) +
                   "</failure>\n";
        else if (not_run(o))
            xml += "      <error message=\"" + xml_attribute(o.summary) + "\" type=\"not run\">" + xml_text(o.errors) +
                   "</error>\n";
        if (!o.report.empty()) xml += "      <system-out>" + xml_text(o.report) + "</system-out>\n";
        if (!o.errors.empty()) xml += "      <system-err>" + xml_text(o.errors) + "</system-err>\n";
        xml += "    </testcase>\n";
    }
    xml += "  </testsuite>\n</testsuites>\n";
    return xml;
}

} // namespace zintu
