/*
 * Runs one script on a machine built for it alone and returns the outcome with the disk blocks it
 * wrote. The machine and a console are installed for the whole program and the program state is
 * reset before run_batch; the results are gathered while the machine still exists. As those
 * installed objects are shared, one process can do only one such run at a time.
 */
#include "sweep_member.h"

#include <memory>
#include <vector>

#include "app/program.h"
#include "batch/headless_console.h"
#include "platform/bus.h"
#include "platform/console.h"
#include "engine_limit.h"
#include "text_sink.h"

namespace zintu {

MemberRun run_sweep_member(const sim::MachineSettings& settings, const BatchOptions& options,
                           const sim::BusDescription& bus, sim::BusMonitor* monitor, const FinalData* compare_with) {
    MemberRun run;
    sim::MachineSettings own = settings;
    own.bus = bus;
    own.trace_file.clear();  // a sweep's runs write no trace or waveform
    own.vcd_file.clear();
    sim::Machine machine(own);
    if (!machine.disk_problem().empty()) {
        run.outcome.listing = options.listing;
        run.outcome.summary = machine.disk_problem();
        run.outcome.errors = "zintu-run: " + machine.disk_problem() + "\n";
        return run;
    }
    if (monitor != nullptr) machine.scsi_bus().set_monitor(monitor);
    std::vector<std::unique_ptr<WriteRecorder>> recorders;
    for (const sim::TargetSetup& t : bus.targets)
        if (sim::Target* target = machine.target(t.id)) {
            // The target keeps a bare pointer, so each recorder is allocated by itself and stays
            // put when the vector grows.
            recorders.push_back(std::make_unique<WriteRecorder>(t.id, run.data.blocks));
            target->set_block_write_observer(recorders.back().get());
        }
    InstructionCounter instructions = [&machine] { return machine.siop().engine().instructions(); };
    install_bus(&machine);
    HeadlessConsole console;
    install_console(&console);
    reset_program_state();
    TextSink report, errors;
    BatchResult result = run_batch(options, instructions, engine_limit(machine), errors.file());
    if (result.end != RunEnd::not_run) print_text_report(result, report.file());
    for (auto& [key, block] : run.data.blocks) {
        // Sized like the block before the write, so read_block has room; the key is target id and
        // block number.
        block.after.assign(block.before.size(), 0);
        if (sim::Target* target = machine.target(key.first)) target->storage().read_block(key.second, block.after.data());
    }
    std::span<const uint8_t> ram(machine.memory_block(0, sim::Machine::ram_end), sim::Machine::ram_end);
    finish_member(run, options, result, report.text(), errors.text(), ram, compare_with);
    // The installed pointers lead to locals of this function and must be gone before it returns.
    install_console(nullptr);
    install_bus(nullptr);
    for (const sim::TargetSetup& t : bus.targets)
        if (sim::Target* target = machine.target(t.id)) target->set_block_write_observer(nullptr);
    machine.scsi_bus().set_monitor(nullptr);
    return run;
}

} // namespace zintu
