#include "batch/batch_run.h"

#include <array>
#include <string_view>
#include <vector>

#include "chip/chip_access.h"
#include "chip/register_file.h"
#include "chip/register_table.h"
#include "chip/stop_causes.h"
#include "chip/stop_texts.h"
#include "debug/run_core.h"
#include "debug/stop_report.h"
#include "listing/load_state.h"
#include "listing/loaded_listing.h"
#include "listing/loader.h"
#include "platform/dos.h"
#include "platform/far_memory.h"
#include "platform/hardware.h"
#include "platform/program_files.h"
#include "screen/video.h"
#include "screen/window.h"

namespace zintu {

namespace {

using namespace stop_cause;

constexpr const char* reset_file = "zt00.rst";

// The load window of the name dialog, whose inside the load's messages are read from.
constexpr int load_window_row = 2, load_window_col = 1, load_window_width = 76, load_window_height = 5;

// The values of the last read of every register, as the register window would show them.
std::array<uint32_t, register_count> register_values{};
void remember_read(int index, uint32_t value) {
    if (index >= 0 && index < register_count) register_values[size_t(index)] = value;
}

std::string trimmed(std::string_view s) {
    size_t end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

// What the load wrote into its window, line by line, without the blank ones.
std::vector<std::string> load_window_lines() {
    const uint8_t* cells = far_bytes(FarPtr{uint16_t(video_memory_address >> 4), 0}, screen_bytes);
    std::vector<std::string> lines;
    for (int r = 0; r < load_window_height; ++r) {
        std::string row;
        for (int c = 0; c < load_window_width; ++c)
            row += char(cells[((load_window_row + 1 + r) * screen_cols + load_window_col + 1 + c) * 2]);
        if (std::string t = trimmed(row); !t.empty() && t != "Loading File") lines.push_back(t);
    }
    return lines;
}

bool loads(const BatchOptions& options, std::FILE* err) {
    if (open_for_reading(find_program_file(reset_file)) == nullptr)
        std::fprintf(err, "zintu-run: warning: no %s in the current folder or the installed files: the chip is not reset\n",
                     reset_file);
    WindowHandle window = wn_open(page_growing, load_window_row, load_window_col, load_window_width,
                                  load_window_height, 0x71, 0x70);
    ListingLoad load;
    uint16_t loaded = load_listing(window, options.listing.c_str(), load);
    bool not_a_listing = load.load_end == LoadEnd::unexpected_number && listing.line_count <= 2;
    if (loaded == 0 || not_a_listing) {
        std::fprintf(err, "zintu-run: %s cannot be loaded:\n", options.listing.c_str());
        for (const std::string& line : load_window_lines()) std::fprintf(err, "  %s\n", line.c_str());
    }
    if (window != nullptr) wn_close(window);
    return loaded != 0 && !not_a_listing;
}

// The line of a label: its text, past blanks and tabs, is the name and a ':'.
uint16_t label_line(const std::string& name) {
    for (uint16_t n = listing.start_line; n != 0 && n < listing.line_count; ++n) {
        std::string_view text = line_text(n);
        size_t at = text.find_first_not_of(" \t");
        if (at != std::string_view::npos && text.substr(at, name.size()) == name && text.size() > at + name.size() &&
            text[at + name.size()] == ':' && !line_code_address(n).is_null())
            return n;
    }
    return 0;
}

void print_bit_list(std::FILE* out, int index, uint8_t value) {
    for (int b = 7; b >= 0; --b) {
        std::fprintf(out, stop_text::bit_line, (value >> b) & 1, b, bit_descriptions[index][7 - b]);
        std::fputc('\n', out);
    }
}

// Each pass as the debugger's message boxes name it, in the order they were made.
void print_passes(std::FILE* out, const StopReport& stop) {
    for (const StopPass& pass : stop.passes) {
        if (pass.dma_interrupt) std::fprintf(out, "%s\n", pass.breakpoint ? stop_text::breakpoint : stop_text::dma_interrupt);
        if (pass.scsi_interrupt) std::fprintf(out, "%s\n", stop_text::scsi_interrupt);
    }
}

void print_stop(std::FILE* out, const StopReport& stop) {
    std::fprintf(out, stop_text::dstat_value, stop.dstat);
    std::fputc('\n', out);
    print_bit_list(out, reg::DSTAT, stop.dstat);
    std::fprintf(out, stop_text::sstat0_value, stop.sstat0);
    std::fputc('\n', out);
    print_bit_list(out, reg::SSTAT0, stop.sstat0);
    if (stop.line != 0) std::fprintf(out, "DSP=0x%08x line %u: %s\n", stop.dsp, stop.line, line_text(stop.line));
    else std::fprintf(out, "DSP=0x%08x\n%s\n", stop.dsp, stop_text::dsp_unknown);
    std::fprintf(out, "DSPS=0x%08x\n", stop.dsps);
}

// Every register as a register file writes it, one "NAME = value;" a line.
void print_registers(std::FILE* out) {
    std::fprintf(out, "\n");
    for (int k = 0; k < register_count; ++k) {
        std::string name = trimmed(register_mnemonics[k]);
        int digits = 2 * register_table[size_t(k)].width;
        std::fprintf(out, "%-6s = 0x%0*x;\n", name.c_str(), digits, register_values[size_t(k)]);
    }
}

// The host's rule for a stop: the script's own interrupt instruction alone succeeds,
// with the expected vector when one is given.
int status_of(const BatchOptions& options, const StopReport& stop) {
    bool interrupt_instruction = stop.causes.dma_interrupt && !stop.causes.scsi_interrupt &&
                                 (stop.dstat & dstat_cause_mask) == dstat_interrupt_instruction;
    if (!interrupt_instruction) return batch_status::other_stop;
    if (options.expect_int && stop.dsps != *options.expect_int) return batch_status::other_stop;
    return batch_status::success;
}

WaitRules batch_wait(const BatchOptions& options, const InstructionCounter& instructions) {
    WaitRules rules;
    rules.instructions = instructions;
    rules.max_instructions = options.max_instructions;
    rules.max_units = options.max_units;
    return rules;
}

} // namespace

int run_batch(const BatchOptions& options, const InstructionCounter& instructions, std::FILE* out, std::FILE* err) {
    register_values.fill(0);
    set_register_read_observer(remember_read);
    wn_init();
    if (!loads(options, err)) return batch_status::cannot_load;
    if (!options.registers_file.empty()) {
        if (open_for_reading(find_file_name(options.registers_file)) == nullptr) {
            std::fprintf(err, "zintu-run: register file %s cannot be read\n", options.registers_file.c_str());
            return batch_status::cannot_load;
        }
        load_register_file(options.registers_file.c_str());
    }
    uint16_t start = listing.start_line != 0 ? listing.start_line : listing.line_count;
    if (!options.start_label.empty() && (start = label_line(options.start_label)) == 0) {
        std::fprintf(err, "zintu-run: no label %s in %s\n", options.start_label.c_str(), options.listing.c_str());
        return batch_status::usage;
    }
    load_dsp(line_code_address(start).physical());
    start_chip(RunMode::full_run);

    // The register accesses of the poll and of the abort give the chip a little more
    // time: the count said is the one at the abort.
    uint64_t first = instructions();
    WaitEnd end = wait_for_chip_stop(batch_wait(options, instructions));
    unsigned long long ran = instructions() - first;
    if (end == WaitEnd::instruction_limit)
        std::fprintf(out, "Instruction limit reached: the chip was aborted after %llu instructions\n", ran);
    else if (end == WaitEnd::time_limit)
        std::fprintf(out, "Time limit reached: the chip was aborted after %llu ms of its time without a stop\n",
                     static_cast<unsigned long long>(options.max_units / 1000));
    StopReport stop = read_stop(end);
    settle_on_stop(stop);
    print_passes(out, stop);
    print_stop(out, stop);
    print_registers(out);
    set_register_read_observer(nullptr);
    return end == WaitEnd::stopped ? status_of(options, stop) : batch_status::limit_reached;
}

} // namespace zintu
