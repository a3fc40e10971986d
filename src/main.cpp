/*
 * Installs the simulated machine as bus and the terminal as console before program_main runs; both
 * are locals of main, so they outlive it.
 */
#include <string>
#include <vector>

#include "platform/bus.h"
#include "platform/console.h"
#include "platform/terminal_console.h"
#include "shell/program.h"
#include "sim/machine.h"

int main(int argc, char** argv) {
    zintu::sim::Machine machine(zintu::sim::settings_from_environment());
    zintu::install_bus(&machine);
    auto terminal = zintu::make_terminal_console();
    zintu::install_console(terminal.get());
    return zintu::program_main(std::vector<std::string>(argv, argv + argc));
}
