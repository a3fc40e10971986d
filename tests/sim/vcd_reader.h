/*
 * Takes the text apart word by word in one pass. Declarations fill a table from identifier code to
 * signal name, and later value changes look their code up there, so a $var must come before the
 * first change that uses it. Changes inside $dumpvars are kept apart from those after it. A
 * failure is recorded without ending the pass, so the caller still gets whatever could be read.
 */
#pragma once
// A small reader of Value Change Dumps for the tests: the declared signals and every
// value change in file order, with its time. Unknown or malformed lines fail the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zintu::test {

// The time is the plain number from the file, in units of its timescale.
struct VcdChange {
    uint64_t time = 0;
    std::string name;  // "scsi.REQ", "siop.DSP"
    uint32_t value = 0;
};

struct VcdFile {
    std::string timescale;
    std::map<std::string, int> widths;  // by name
    std::vector<VcdChange> initial;     // $dumpvars
    std::vector<VcdChange> changes;     // after it

    // The changes of one signal, in order.
    std::vector<VcdChange> of(const std::string& name) const {
        // Values from $dumpvars are not included, so a signal that never changes afterwards gives
        // an empty list.
        std::vector<VcdChange> out;
        for (const VcdChange& c : changes)
            if (c.name == name) out.push_back(c);
        return out;
    }
};

inline VcdFile read_vcd(const std::string& text) {
    VcdFile f;
    std::istringstream in(text);
    std::map<std::string, std::string> names;  // by identifier code
    std::vector<std::string> scope;
    std::string word;
    uint64_t time = 0;
    bool in_dumpvars = false;
    auto add = [&](const std::string& code, uint32_t value) {
        auto it = names.find(code);
        if (it == names.end()) {
            ADD_FAILURE() << "change of an undeclared code '" << code << "'";
            return;
        }
        (in_dumpvars ? f.initial : f.changes).push_back(VcdChange{time, it->second, value});
    };
    // Also takes the closing $end, so the main loop does not see it. The words are joined by
    // single blanks.
    auto rest_of_command = [&] {
        std::string words, w;
        while (in >> w && w != "$end") words += (words.empty() ? "" : " ") + w;
        return words;
    };
    while (in >> word) {
        if (word == "$timescale") f.timescale = rest_of_command();
        else if (word == "$scope") {
            std::string kind, name;
            in >> kind >> name;
            scope.push_back(name);
            rest_of_command();
        } else if (word == "$upscope") {
            if (!scope.empty()) scope.pop_back();
            rest_of_command();
        } else if (word == "$var") {
            std::string kind, code, name;
            int width = 0;
            in >> kind >> width >> code >> name;
            rest_of_command();
            // Only the innermost scope goes into the name: DSP inside siop becomes "siop.DSP",
            // whatever encloses siop.
            std::string full = (scope.empty() ? "" : scope.back() + ".") + name;
            names[code] = full;
            f.widths[full] = width;
        } else if (word == "$dumpvars") in_dumpvars = true;
        else if (word == "$end") in_dumpvars = false;
        else if (word == "$date" || word == "$version" || word == "$comment" || word == "$enddefinitions")
            rest_of_command();
        else if (word[0] == '#') time = std::stoull(word.substr(1));
        else if (word[0] == 'b' || word[0] == 'B') {
            // A vector's code is a word of its own: "b101 !" sets "!" to 5. A one-bit change has
            // it attached, as in "1!".
            std::string code;
            in >> code;
            add(code, uint32_t(std::stoul(word.substr(1), nullptr, 2)));
        } else if (word[0] == '0' || word[0] == '1') add(word.substr(1), uint32_t(word[0] - '0'));
        else ADD_FAILURE() << "unexpected VCD word '" << word << "'";
    }
    return f;
}

} // namespace zintu::test
