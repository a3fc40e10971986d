#pragma once
// The bus description file (TOML): up to seven targets, each with its setup and
// scheduled faults. The example in data/bus-example.toml shows every key. The chip's
// ID is not the file's: it is what SCID holds, so a [chip] table is refused.
//
// A bad file is refused whole with one line, "FILE:LINE: " and what is wrong: the key
// and the values it allows. Keys the file does not know are errors too. The top-level
// [[host]] tables belong to the batch runner (batch/host_rules.h) and are left to it.
// A relative image path is taken from the file's own folder.
#include <optional>
#include <string>

#include "sim/scsi/target_setup.h"

namespace zintu::sim {

std::optional<BusDescription> read_bus_description(const std::string& path, std::string& error);

// The same from text, `name` standing for the file in messages and relative paths.
std::optional<BusDescription> parse_bus_description(const std::string& text, const std::string& name,
                                                    std::string& error);

} // namespace zintu::sim
