#pragma once
// One run of a fault sweep, as the sweep sees it: the script on a machine of its own
// (which the program makes: `SweepMemberRunner`), whose targets come from a bus
// description given as a value, and what the run leaves that the sweep compares: the
// memory below video memory and every block a target wrote.
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_run.h"
#include "batch/suite_run.h"
#include "sim/scsi/bus_monitor.h"
#include "sim/scsi/disk_storage.h"
#include "sim/scsi/target_setup.h"

namespace zintu {

struct WrittenBlock {
    std::vector<uint8_t> before, after;  // before its first write; at the run's end
};

using WrittenBlocks = std::map<std::pair<int, uint64_t>, WrittenBlock>;  // by target ID and block

struct FinalData {
    std::vector<uint8_t> memory;  // 0 up to the end of RAM
    WrittenBlocks blocks;
};

// The name of the place at a physical address ("buffer+16"); empty for none.
using PlaceName = std::function<std::string(uint32_t address)>;

// What differs between a run's data and the fault-free run's, in one line; empty when
// nothing does. A block only one of them wrote is compared with what it held before.
// The first byte of memory that differs is named by `place` when it gives a name.
std::string data_difference(std::span<const uint8_t> memory, const WrittenBlocks& blocks, const FinalData& fault_free,
                            const PlaceName& place = {});
inline std::string data_difference(const FinalData& run, const FinalData& fault_free) {
    return data_difference(run.memory, run.blocks, fault_free);
}

struct MemberRun {
    RunEnd end = RunEnd::not_run;
    ScriptOutcome outcome;  // as a suite member's: status, summary, report, errors, json
    // How it ended in a sweep's table: the stop itself, where the summary says what
    // was expected instead.
    std::string ended;
    FinalData data;       // its memory kept only when nothing was given to compare with
    std::string differs;  // a passing run's data against what was given to compare with
};

// Runs options.listing on a machine of its own with `bus` for its targets, installed
// as a batch run has it; `monitor`, when given, hears the bus. With `compare_with` a
// run that passes has its data compared with those (differs); without it they are kept
// (data).
using SweepMemberRunner = std::function<MemberRun(const BatchOptions& options, const sim::BusDescription& bus,
                                                  sim::BusMonitor* monitor, const FinalData* compare_with)>;

// Keeps each block of one target as it was before its first write (the `before` of
// `blocks`); the runner puts one on each target.
class WriteRecorder final : public sim::BlockWriteObserver {
public:
    WriteRecorder(int id, WrittenBlocks& blocks) : id_(id), blocks_(blocks) {}
    void before_block_write(sim::DiskStorage& storage, uint64_t lba) override;

private:
    int id_;
    WrittenBlocks& blocks_;
};

// The end of a member's run, as the runner hands it over: its outcome from the result
// and the reports, its data kept or compared (`ram` the machine's RAM, the written
// blocks' `after` already read).
void finish_member(MemberRun& run, const BatchOptions& options, const BatchResult& result, std::string report,
                   std::string errors, std::span<const uint8_t> ram, const FinalData* compare_with);

} // namespace zintu
