#include "sim/scsi/toml_reading.h"

#include <fstream>
#include <iterator>

namespace zintu::sim {

std::vector<const toml::table*> tables(const toml::node* node, const std::string& name) {
    std::vector<const toml::table*> out;
    if (node == nullptr) return out;
    const toml::array* array = node->as_array();
    if (array == nullptr) refuse(*node, name + " must be written [[" + name + "]]: a list of tables");
    for (const toml::node& element : *array) {
        if (!element.is_table()) refuse(element, "every " + name + " must be a table");
        out.push_back(element.as_table());
    }
    return out;
}

std::optional<std::string> read_bus_file(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": the bus description cannot be read";
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace zintu::sim
