#include "batch/sweep_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "batch/headless_console.h"
#include "batch/instruction_budget.h"
#include "batch/json_report.h"
#include "platform/bus.h"
#include "platform/console.h"
#include "platform/program_owner.h"

namespace zintu {

namespace {

// What is written into memory, read back whole.
class TextSink {
public:
    TextSink() : file_(open_memstream(&data_, &size_)) {}
    ~TextSink() {
        if (file_ != nullptr) std::fclose(file_);
        std::free(data_);
    }
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;
    std::FILE* file() { return file_ != nullptr ? file_ : stderr; }
    std::string text() {
        if (file_ == nullptr) return {};
        std::fflush(file_);
        return std::string(data_ != nullptr ? data_ : "", size_);
    }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    std::FILE* file_;
};

// Keeps each block of one target as it was before its first write.
class WriteRecorder final : public sim::BlockWriteObserver {
public:
    WriteRecorder(int id, FinalData& data) : id_(id), data_(data) {}
    void before_block_write(sim::DiskStorage& storage, uint64_t lba) override {
        auto [at, first] = data_.blocks.try_emplace({id_, lba});
        if (!first) return;
        at->second.before.assign(storage.block_length(), 0);
        storage.read_block(lba, at->second.before.data());
    }

private:
    int id_;
    FinalData& data_;
};

// The image copies of one run, removed when it ends.
class ImageCopies {
public:
    ~ImageCopies() {
        for (const std::string& name : made_) {
            std::error_code ignored;
            std::filesystem::remove(name, ignored);
        }
    }
    // Points each target with an image at a copy of it; false, with why, when one
    // cannot be made.
    bool make(sim::BusDescription& bus, const std::string& scratch, const std::string& tag, std::string& why) {
        for (sim::TargetSetup& t : bus.targets) {
            if (t.image.empty()) continue;
            std::string copy = scratch + "/" + tag + "-id" + std::to_string(t.id) + ".img";
            std::error_code error;
            std::filesystem::copy_file(t.image, copy, std::filesystem::copy_options::overwrite_existing, error);
            if (error) {
                why = "the disk image " + t.image + " cannot be copied for the run: " + error.message();
                return false;
            }
            made_.push_back(copy);
            t.image = copy;
        }
        return true;
    }

private:
    std::vector<std::string> made_;
};

std::span<const uint8_t> ram_of(sim::Machine& machine) {
    return {machine.memory_block(0, sim::Machine::ram_end), sim::Machine::ram_end};
}

void read_written_blocks(sim::Machine& machine, WrittenBlocks& blocks) {
    for (auto& [key, block] : blocks) {
        sim::Target* target = machine.target(key.first);
        block.after.assign(block.before.size(), 0);
        if (target != nullptr) target->storage().read_block(key.second, block.after.data());
    }
}

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string memory_difference(std::span<const uint8_t> a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return "memory differs";
    if (std::memcmp(a.data(), b.data(), a.size()) == 0) return {};
    size_t first = 0, last = 0, count = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        if (a[k] == b[k]) continue;
        if (count++ == 0) first = k;
        last = k;
    }
    if (count == 0) return {};
    std::string words = "memory differs at " + hex(first);
    if (last != first) words.append(1, '-').append(hex(last));
    words += " (" + std::to_string(count) + (count == 1 ? " byte)" : " bytes)");
    return words;
}

// A block's contents at the end of `run`, where `other` may be the only one that wrote it.
const std::vector<uint8_t>& final_block(const WrittenBlocks& run, const WrittenBlocks& other,
                                       const std::pair<int, uint64_t>& key) {
    auto own = run.find(key);
    return own != run.end() ? own->second.after : other.at(key).before;
}

std::string words_of(const nlohmann::ordered_json& bits) {
    std::string words;
    for (const auto& bit : bits) words += (words.empty() ? "" : ", ") + bit.get<std::string>();
    return words;
}

// How a run ended in the sweep's words: the stop itself where the run's summary gives
// what was expected instead (the fault-free run says that). Read from the run's JSON
// report (batch/json_report.h), whose keys are fixed.
std::string how_it_ended(const BatchResult& r, const nlohmann::ordered_json& json) {
    bool limit = r.end == RunEnd::instruction_limit || r.end == RunEnd::time_limit;
    bool host_ended = !r.failures.empty() && r.failures.front().find(" ended the run in failure") != std::string::npos;
    if (limit || r.failures.empty() || host_ended || !json.contains("stop")) return r.summary;
    const nlohmann::ordered_json& s = json["stop"];
    std::string stop = s.value("ran_off_end", false) ? "ran off the end of the script"
                       : s.value("interrupt", false) ? "INT " + hex(s.value("dsps", 0u))
                       : s.value("sstat0", 0u) != 0  ? "SCSI stop (" + words_of(s["sstat0_bits"]) + ")"
                                                     : "DMA stop (" + words_of(s["dstat_bits"]) + ")";
    auto line_words = [&](const char* line, const char* text, const char* what) {
        return std::string(what) + " line " + std::to_string(s[line].get<unsigned>()) + ": " + s[text].get<std::string>();
    };
    std::string place = s["stop_line"].is_number() ? line_words("stop_line", "stop_text", "stopped by")
                        : s["dsp_line"].is_number() ? line_words("dsp_line", "dsp_text", "DSP at")
                                                    : "DSP " + hex(s.value("dsp", 0u)) + " at no line";
    return stop + "; " + place;
}

} // namespace

std::string data_difference(std::span<const uint8_t> memory, const WrittenBlocks& blocks, const FinalData& fault_free) {
    std::string words = memory_difference(memory, fault_free.memory);
    std::vector<std::pair<int, uint64_t>> differing;
    auto compare = [&](const WrittenBlocks& from) {
        for (const auto& [key, block] : from)
            if (final_block(blocks, fault_free.blocks, key) != final_block(fault_free.blocks, blocks, key) &&
                std::find(differing.begin(), differing.end(), key) == differing.end())
                differing.push_back(key);
    };
    compare(blocks);
    compare(fault_free.blocks);
    std::sort(differing.begin(), differing.end());
    if (!differing.empty()) {
        const auto& [id, lba] = differing.front();
        words += std::string(words.empty() ? "" : "; ") + "disk ID " + std::to_string(id) + " block " +
                 std::to_string(lba) + " differs";
        if (differing.size() > 1) words += " (" + std::to_string(differing.size()) + " blocks)";
    }
    return words;
}

MemberRun run_member(const BatchOptions& options, sim::MachineSettings settings, sim::BusDescription bus,
                     const std::string& scratch, const std::string& tag, sim::BusMonitor* monitor,
                     const FinalData* compare_with) {
    MemberRun run;
    run.outcome.listing = options.listing;
    TextSink report, errors;
    ImageCopies copies;
    std::string why;
    if (!copies.make(bus, scratch, tag, why)) {
        run.outcome.summary = why;
        run.outcome.errors = "zintu-run: " + why + "\n";
        return run;
    }
    settings.bus = std::move(bus);
    settings.trace_file.clear();  // a sweep's runs write no trace or waveform
    settings.vcd_file.clear();
    sim::Machine machine(settings);
    if (!machine.disk_problem().empty()) {
        run.outcome.summary = machine.disk_problem();
        run.outcome.errors = "zintu-run: " + machine.disk_problem() + "\n";
        return run;
    }
    if (monitor != nullptr) machine.scsi_bus().set_monitor(monitor);
    std::vector<std::unique_ptr<WriteRecorder>> recorders;
    for (const sim::TargetSetup& t : settings.bus->targets)
        if (sim::Target* target = machine.target(t.id)) {
            recorders.push_back(std::make_unique<WriteRecorder>(t.id, run.data));
            target->set_block_write_observer(recorders.back().get());
        }
    InstructionCounter instructions = [&machine] { return machine.siop().engine().instructions(); };
    InstructionBudgetBus budget(machine, instructions);
    install_bus(&budget);
    HeadlessConsole console;
    install_console(&console);
    reset_program_owners();
    BatchResult result = run_batch(options, instructions, [&budget](uint64_t n) { budget.limit(n); }, errors.file());
    run.end = result.end;
    run.outcome.status = result.status;
    run.outcome.json = batch_result_json(options, result);
    run.outcome.summary = result.summary;
    run.ended = how_it_ended(result, run.outcome.json);
    if (result.end != RunEnd::not_run) print_text_report(result, report.file());
    run.outcome.report = report.text();
    run.outcome.errors = errors.text();
    read_written_blocks(machine, run.data.blocks);
    if (compare_with == nullptr) {
        std::span<const uint8_t> ram = ram_of(machine);
        run.data.memory.assign(ram.begin(), ram.end());
    } else if (result.status == batch_status::success) {  // what a failed run left is no surprise
        run.differs = data_difference(ram_of(machine), run.data.blocks, *compare_with);
    }
    install_console(nullptr);
    install_bus(nullptr);
    for (const sim::TargetSetup& t : settings.bus->targets)
        if (sim::Target* target = machine.target(t.id)) target->set_block_write_observer(nullptr);
    machine.scsi_bus().set_monitor(nullptr);
    return run;
}

} // namespace zintu
