#include "app/debugger_settings.h"

#include <cstdlib>
#include <cstring>

namespace zintu {

namespace {

// A switch: unset or empty is the default, "0" off, "1" on; anything else is refused.
void read_switch(const char* name, bool& out, std::vector<std::string>& warnings) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return;
    if (std::strcmp(text, "0") == 0 || std::strcmp(text, "1") == 0) {
        out = *text == '1';
        return;
    }
    warnings.push_back(std::string("zintu: ") + name + "=" + text + " is not 0 or 1; using " + (out ? "1" : "0"));
}

} // namespace

DebuggerSettings debugger_settings_from_environment(std::vector<std::string>& warnings) {
    DebuggerSettings settings;
    read_switch("ZINTU_CHANGED", settings.show_changed_registers, warnings);
    return settings;
}

} // namespace zintu
