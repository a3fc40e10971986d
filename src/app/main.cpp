#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/debugger_settings.h"
#include "app/program.h"
#include "chip_window/register_window.h"
#include "host/debugger_host.h"
#include "platform/bus.h"
#include "platform/console.h"
#include "platform/esc_delay.h"
#include "platform/history.h"
#include "platform/terminal_console.h"
#include "sim/machine/machine.h"
#include "sim/machine/machine_history.h"

// Settings of the simulated machine, of the debugger and of the keyboard are checked
// before the screen is taken, so every warning and refusal is read on the normal terminal.
int main(int argc, char** argv) {
    std::vector<std::string> warnings;
    zintu::sim::MachineSettings settings = zintu::sim::settings_from_environment(warnings);
    zintu::DebuggerSettings debugger = zintu::debugger_settings_from_environment(warnings);
    zintu::esc_delay_from_environment(&warnings);
    for (const std::string& line : warnings) std::fprintf(stderr, "%s\n", line.c_str());
    std::vector<std::string> problems = zintu::sim::check_machine_settings(settings);
    for (const std::string& line : problems) std::fprintf(stderr, "%s\n", line.c_str());
    if (!problems.empty()) return 1;
    if (const char* host = std::getenv("ZINTU_HOST"); host != nullptr && *host != '\0') {
        std::string why;
        if (!zintu::install_debugger_host(host, why)) {
            std::fprintf(stderr, "zintu: ZINTU_HOST: %s\n", why.c_str());
            return 1;
        }
    }

    zintu::sim::Machine machine(settings);
    zintu::sim::MachineHistory history(machine);  // the program reaches the machine through its history
    zintu::install_bus(&history);
    zintu::install_history(&history);
    auto terminal = zintu::make_terminal_console();
    zintu::install_console(terminal.get());
    zintu::register_window_state.show_changes = debugger.show_changed_registers;
    return zintu::program_main(std::vector<std::string>(argv, argv + argc));
}
