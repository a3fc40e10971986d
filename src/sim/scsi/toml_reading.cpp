/*
 * Bad structure is thrown as a refusal, which read_toml catches and turns into text, while a
 * failed file read comes back through `error`.
 */
#include "sim/scsi/toml_reading.h"

#include "platform/bounded_read.h"

namespace zintu::sim {

std::vector<const toml::table*> tables(const toml::node* node, const std::string& name) {
    std::vector<const toml::table*> out;
    // An absent key gives an empty list, not a refusal.
    if (node == nullptr) return out;
    const toml::array* array = node->as_array();
    if (array == nullptr) refuse(*node, name + " must be written [[" + name + "]]: a list of tables");
    for (const toml::node& element : *array) {
        // A plain array such as [1] also gets this far.
        if (!element.is_table()) refuse(element, "every " + name + " must be a table");
        // Borrowed from the parsed tree, so valid only while that lives.
        out.push_back(element.as_table());
    }
    return out;
}

std::optional<std::string> read_bus_file(const std::string& path, std::string& error) {
    std::string text;
    if (std::string why = read_bounded_file(path, largest_text_file, text); !why.empty()) {
        error = path + ": the bus description cannot be read: " + why;
        return std::nullopt;
    }
    return text;
}

} // namespace zintu::sim
