/*
 * Collects what a script expects from the comments of its listing. read_script_expectations goes
 * through the file line by line, expect_text picks out the text after the keyword, and
 * read_expectation sorts it into the result. A text that is not understood becomes a problem with
 * its line number, and reading goes on.
 */
#include "batch/script_expectations.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "listing/loader.h"
#include "platform/dos.h"

namespace zintu {

namespace {

constexpr int line_size = 512;  // a longer line is read on its first 511 characters
constexpr const char* keyword = "expect:";

std::string trimmed(const std::string& s) {
    size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<uint32_t> vector_number(const std::string& text) {
    // Keeps out the blanks and signs strtoull would accept.
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFull) return std::nullopt;
    return uint32_t(value);
}

// The text after "; expect:" on a line, or nothing when the line's comment is not one.
std::optional<std::string> expect_text(const char* line) {
    // The first semicolon starts the comment wherever it stands, so an expectation may also follow
    // other text on its line.
    const char* comment = std::strchr(line, ';');
    if (comment == nullptr) return std::nullopt;
    std::string rest = trimmed(comment + 1);
    size_t length = std::strlen(keyword);
    if (rest.size() < length || ::strncasecmp(rest.c_str(), keyword, length) != 0) return std::nullopt;
    return trimmed(rest.substr(length));
}

} // namespace

// A later int replaces an earlier one, while bytes add up. problem is written only on failure, so
// it must come in empty.
void read_expectation(const std::string& text, ScriptExpectations& into, std::string& problem) {
    size_t blank = text.find_first_of(" \t");
    std::string word = text.substr(0, blank);
    // substr would throw at npos, so a lone word gets an empty value.
    std::string value = blank == std::string::npos ? std::string() : trimmed(text.substr(blank));
    if (::strcasecmp(word.c_str(), "int") == 0) {
        if (std::optional<uint32_t> vector = vector_number(value)) into.interrupt = vector;
        else problem = "'" + value + "' is not a vector from 0 to 0xFFFFFFFF";
    } else if (::strcasecmp(word.c_str(), "end") == 0 && value.empty()) {
        // Only a bare end arrives here; "end 5" is reported as not understood.
        into.end = true;
    } else if (::strcasecmp(word.c_str(), "bytes") == 0) {
        ExpectedBytes bytes;
        std::string why;
        if (parse_expected_bytes(value, bytes, why)) into.bytes.push_back(bytes);
        else problem = "'" + value + "' " + why;
    } else {
        problem = "'" + text + "' is not 'int N', 'end' or 'bytes ADDR=HEX'";
    }
}

ScriptExpectations read_script_expectations(const std::string& listing_name) {
    ScriptExpectations expectations;
    FileHandle file = open_for_reading(listing_file_name(listing_name));
    if (file == nullptr) return expectations;
    char line[line_size];
    for (int number = 1; read_text_line(line, line_size, file.get()); ++number) {
        size_t length = std::strlen(line);
        // A full buffer without a newline means the line was cut. Skipping to its newline keeps
        // number in step with the file's lines.
        if (length == line_size - 1 && line[length - 1] != '\n') {  // the rest of a long line is not a line
            int c;
            while ((c = std::getc(file.get())) != EOF && c != '\n') {}
        }
        std::optional<std::string> text = expect_text(line);
        if (!text) continue;
        std::string problem;
        read_expectation(*text, expectations, problem);
        if (!problem.empty()) expectations.problems.push_back("line " + std::to_string(number) + ": " + problem);
    }
    return expectations;
}

} // namespace zintu
