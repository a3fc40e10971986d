#pragma once
// The debugger's own settings from the environment, read once at start beside the
// simulated machine's (sim/machine/machine.h) and answered the same way: a value that cannot be
// used keeps its default, with one warning line naming the value used instead.
#include <string>
#include <vector>

namespace zintu {

struct DebuggerSettings {
    bool show_changed_registers = false;  // ZINTU_CHANGED=1
};

DebuggerSettings debugger_settings_from_environment(std::vector<std::string>& warnings);

} // namespace zintu
