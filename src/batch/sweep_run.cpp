/*
 * Collects what one run leaves behind and says how it differs from the fault-free run. While the
 * script runs, the recorder saves each block ahead of its first write; at the end finish_member
 * turns the result into an outcome and either keeps the data, for the fault-free run, or compares
 * it. Places in memory are named from the global listing_symbols, which must still hold this run's
 * listing at that moment.
 */
#include "batch/sweep_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch/json_report.h"
#include "batch/stop_cause_words.h"
#include "listing/symbols.h"

namespace zintu {

namespace {

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string memory_difference(std::span<const uint8_t> a, const std::vector<uint8_t>& b, const PlaceName& place) {
    if (a.size() != b.size()) return "memory differs";
    if (std::memcmp(a.data(), b.data(), a.size()) == 0) return {};
    size_t first = 0, last = 0, count = 0;
    // The range may span equal bytes, the count does not: differences at 0x100 and 0x102 alone
    // give "0x100-0x102 (2 bytes)".
    for (size_t k = 0; k < a.size(); ++k) {
        if (a[k] == b[k]) continue;
        if (count++ == 0) first = k;
        last = k;
    }
    if (count == 0) return {};
    std::string words = "memory differs at " + hex(first);
    if (last != first) words.append(1, '-').append(hex(last));
    words += " (" + std::to_string(count) + (count == 1 ? " byte" : " bytes");
    // An empty PlaceName is tested first because calling one throws. Memory starts at address 0,
    // so the index is the address.
    if (std::string name = place ? place(uint32_t(first)) : std::string(); !name.empty()) words.append(", from ").append(name);
    words += ")";
    return words;
}

// A block's contents at the end of `run`, where `other` may be the only one that wrote it.
const std::vector<uint8_t>& final_block(const WrittenBlocks& run, const WrittenBlocks& other,
                                       const std::pair<int, uint64_t>& key) {
    // A block this run did not write counts as what the other run found there before writing. The
    // key must be in at least one of the maps, or at() throws.
    auto own = run.find(key);
    return own != run.end() ? own->second.after : other.at(key).before;
}

// How a run ended in the sweep's words: the stop itself where the run's summary gives
// what was expected instead (the fault-free run says that). Read from the run's JSON
// report (batch/json_report.h), whose keys are fixed.
std::string how_it_ended(const BatchResult& r, const nlohmann::ordered_json& json) {
    bool limit = r.end == RunEnd::instruction_limit || r.end == RunEnd::time_limit;
    // Recognised by the wording of the first failure, so a change to that text has to be made here
    // too.
    bool host_ended = !r.failures.empty() && r.failures.front().find(" ended the run in failure") != std::string::npos;
    if (limit || r.failures.empty() || host_ended || !json.contains("stop")) return r.summary;
    const nlohmann::ordered_json& s = json["stop"];
    // The order matters: running off the end and INT are settled before the status registers are
    // read, and any SSTAT0 bit makes it a SCSI stop even if DSTAT has bits as well.
    std::string stop = s.value("ran_off_end", false) ? "ran off the end of the script"
                       : s.value("interrupt", false) ? "INT " + hex(s.value("dsps", 0u))
                       : (s.value("sstat0", 0u) != 0 ? "SCSI stop: " : "DMA stop: ") +
                             stop_cause_words(uint8_t(s.value("dstat", 0u)), uint8_t(s.value("sstat0", 0u)));
    auto line_words = [&](const char* line, const char* text, const char* what) {
        return std::string(what) + " line " + std::to_string(s[line].get<unsigned>()) + ": " + s[text].get<std::string>();
    };
    std::string place = s["stop_line"].is_number() ? line_words("stop_line", "stop_text", "stopped by")
                        : s["dsp_line"].is_number() ? line_words("dsp_line", "dsp_text", "DSP at")
                                                    : "DSP " + hex(s.value("dsp", 0u)) + " at no line";
    return stop + "; " + place;
}

// The listing's definition or EXTERN cell at or nearest below an address, plus the
// distance: where the bytes that differ begin, in the script's own names.
std::string place_in_listing(uint32_t address) {
    // With buffer at 0x1000, address 0x1010 gives "buffer+16", the offset in decimal. Of two
    // symbols at one address the first in the list wins, and there is no limit on the distance.
    const Symbol* best = nullptr;
    for (const Symbol& s : listing_symbols.symbols) {
        bool place = s.kind == SymbolKind::definition || s.kind == SymbolKind::external;
        if (place && s.address && *s.address <= address && (best == nullptr || *s.address > *best->address)) best = &s;
    }
    if (best == nullptr) return {};
    uint32_t offset = address - *best->address;
    return offset == 0 ? best->name : best->name + "+" + std::to_string(offset);
}

} // namespace

std::string data_difference(std::span<const uint8_t> memory, const WrittenBlocks& blocks, const FinalData& fault_free,
                            const PlaceName& place) {
    std::string words = memory_difference(memory, fault_free.memory, place);
    std::vector<std::pair<int, uint64_t>> differing;
    // Run over both maps, since a block only one run wrote is missing from the other; the find
    // keeps a block that both wrote from being listed twice.
    auto compare = [&](const WrittenBlocks& from) {
        for (const auto& [key, block] : from)
            if (final_block(blocks, fault_free.blocks, key) != final_block(fault_free.blocks, blocks, key) &&
                std::find(differing.begin(), differing.end(), key) == differing.end())
                differing.push_back(key);
    };
    compare(blocks);
    compare(fault_free.blocks);
    // Sorted by ID and then block, so the one named is the lowest; the count after it includes
    // that one.
    std::sort(differing.begin(), differing.end());
    if (!differing.empty()) {
        const auto& [id, lba] = differing.front();
        words += std::string(words.empty() ? "" : "; ") + "disk ID " + std::to_string(id) + " block " +
                 std::to_string(lba) + " differs";
        if (differing.size() > 1) words += " (" + std::to_string(differing.size()) + " blocks)";
    }
    return words;
}

void WriteRecorder::before_block_write(sim::DiskStorage& storage, uint64_t lba) {
    // Inserts only at the first write, so later writes leave `before` alone. It has to be called
    // while the storage still holds the old contents; `after` stays empty here.
    auto [at, first] = blocks_.try_emplace({id_, lba});
    if (!first) return;
    at->second.before.assign(storage.block_length(), 0);
    storage.read_block(lba, at->second.before.data());
}

void finish_member(MemberRun& run, const BatchOptions& options, const BatchResult& result, std::string report,
                   std::string errors, std::span<const uint8_t> ram, const FinalData* compare_with) {
    run.end = result.end;
    run.outcome.listing = options.listing;
    run.outcome.status = result.status;
    run.outcome.json = batch_result_json(options, result);
    run.outcome.summary = result.summary;
    // Reads the JSON, so outcome.json must be set by now.
    run.ended = how_it_ended(result, run.outcome.json);
    run.outcome.report = std::move(report);
    run.outcome.errors = std::move(errors);
    // The comparison also needs run.data.blocks complete, each `after` included; after a run that
    // did not pass, `differs` stays empty.
    if (compare_with == nullptr) run.data.memory.assign(ram.begin(), ram.end());
    else if (result.status == batch_status::success)  // what a failed run left is no surprise
        run.differs = data_difference(ram, run.data.blocks, *compare_with, place_in_listing);
}

} // namespace zintu
