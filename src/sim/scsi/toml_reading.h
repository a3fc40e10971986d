#pragma once
// What the readers of a bus description share: a refusal at the line of a TOML node,
// the checks every table of the file gets, and the parse that turns the first TOML
// error or refusal into "FILE:LINE: what".
#include <toml++/toml.h>

#include "platform/nearest_word.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zintu::sim {

struct TomlRefusal {
    long line;
    std::string what;
};

inline long line_of(const toml::node& node) { return long(node.source().begin.line); }

[[noreturn]] inline void refuse(const toml::node& at, std::string what) {
    throw TomlRefusal{line_of(at), std::move(what)};
}

// The words joined by ", ", each in double quotes when quoted.
template <typename Words>
std::string word_list(const Words& words, bool quoted = false) {
    std::string s;
    for (std::string_view w : words) {
        if (!s.empty()) s += ", ";
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "\"" + string.
        if (quoted) s += '"';
        s += w;
        if (quoted) s += '"';
    }
    return s;
}

// Refuses the first key of the table not among those it takes; `name` is the table's
// dotted name ("" for the top of the file).
template <typename Keys>
void refuse_unknown_keys(const toml::table& table, const std::string& name, const Keys& keys) {
    for (auto&& [key, value] : table) {
        if (std::find(std::begin(keys), std::end(keys), key.str()) != std::end(keys)) continue;
        std::string dotted = name.empty() ? std::string(key.str()) : name + "." + std::string(key.str());
        std::string nearest = nearest_words(key.str(), std::vector<std::string_view>(std::begin(keys), std::end(keys)));
        refuse(value, "unknown key " + dotted + (nearest.empty() ? "" : ": did you mean " + nearest + "?") + " (" +
                          (name.empty() ? "the file" : name) + " takes " + word_list(keys) + ")");
    }
}

// The array of tables under a key, each element checked to be a table.
std::vector<const toml::table*> tables(const toml::node* node, const std::string& name);

// Parses the text as TOML and reads the root with `read`; the first TOML error or
// refusal becomes `error` ("NAME:LINE: what") and no value.
template <typename Read>
auto read_toml(const std::string& text, const std::string& name, std::string& error, Read read)
    -> std::optional<decltype(read(std::declval<const toml::table&>()))> {
    try {
        toml::table root = toml::parse(text, name);
        return read(root);
    } catch (const toml::parse_error& e) {
        error = name + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
    } catch (const TomlRefusal& r) {
        error = name + ":" + std::to_string(std::max(r.line, 1L)) + ": " + r.what;
    }
    return std::nullopt;
}

// The whole bus description file; no value, and `error` saying so, when it cannot be read.
std::optional<std::string> read_bus_file(const std::string& path, std::string& error);

} // namespace zintu::sim
