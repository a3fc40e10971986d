/*
 * Turns what the engine reports into lines of text for the attached sink. The header's inline
 * calls test for a sink before they reach the write functions here, which use file_ unchecked.
 * Bytes of a transfer gather in memory and come out as one line when flushed. A bus change, a SCSI
 * stop, a watchdog stop or a note flushes them first, so they stand above the event that followed
 * them.
 */
#include "sim/engine/script_engine_trace.h"

#include <cstdio>

#include "sim/engine/script_engine_decode.h"
#include "sim/engine/instruction_text.h"
#include "sim/engine/trace_sink.h"

namespace zintu::sim {

namespace {

// As wide as the eight-digit address and two spaces that open an instruction line, so events line
// up under its words.
constexpr const char* event_indent = "          ";

// `bit` is a mask, not a bit number; names come out in table order, highest bit first.
struct BitName {
    uint8_t bit;
    const char* name;
};
constexpr BitName dstat_bits[] = {{0x80, "DMA FIFO empty"}, {0x10, "aborted"}, {0x08, "single step"},
                                  {0x04, "interrupt instruction"}, {0x02, "watchdog"}, {0x01, "illegal instruction"}};
constexpr BitName sstat0_bits[] = {{0x80, "phase mismatch"}, {0x20, "selection timeout"}, {0x10, "selected or reselected"}, {0x08, "gross error"}, {0x04, "unexpected disconnect"},
                                   {0x02, "SCSI RST"}, {0x01, "parity error"}};

// "stop: DSTAT 0x84 (DMA FIFO empty, interrupt instruction)"
template <size_t n>
std::string stop_text(const char* reg, uint8_t value, const BitName (&bits)[n]) {
    char b[32];
    std::snprintf(b, sizeof b, "stop: %s 0x%02x", reg, value);
    std::string text = b;
    const char* separator = " (";
    for (const BitName& bit : bits) {
        if (!(value & bit.bit)) continue;
        text += separator;
        text += bit.name;
        separator = ", ";
    }
    return value != 0 ? text + ")" : text;
}

std::string hex32(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08x", v);
    return b;
}

} // namespace

// The byte limit is read only here, so a sink whose setting changes later must be attached again.
void EngineTrace::attach(TraceSink* file) {
    file_ = file;
    bytes_shown_ = file != nullptr ? file->bytes_shown() : 0;
}

// The phase counts only while connected, so phase lines moving on a free bus write nothing.
bool EngineTrace::changed(const ScsiBus& scsi) const {
    bool connected = scsi.connected();
    return connected != traced_connected_ || (connected && uint8_t(scsi.phase()) != traced_phase_);
}

void EngineTrace::write_instruction(const DecodedInstruction& d) {
    char b[64];
    // Only a memory move shows its third word.
    if (d.kind == InstructionClass::memory_move)
        std::snprintf(b, sizeof b, "%08x  %08x %08x %08x  ", d.address, d.w1, d.w2, d.w3);
    else
        std::snprintf(b, sizeof b, "%08x  %08x %08x  ", d.address, d.w1, d.w2);
    file_->line(b + describe_instruction(d.w1, d.w2, d.w3));
}

void EngineTrace::write_event(const std::string& text) { file_->line(event_indent + text); }

void EngineTrace::write_table_entry(uint32_t entry, uint32_t count, uint32_t address) {
    write_event("table entry at " + hex32(entry) + ": count " + std::to_string(count) + ", address " + hex32(address));
}

void EngineTrace::write_indirect(uint32_t pointer, uint32_t address) {
    write_event("address at " + hex32(pointer) + ": " + hex32(address));
}

void EngineTrace::write_id_word(uint32_t entry, uint32_t word) {
    write_event("table entry at " + hex32(entry) + ": ID word " + hex32(word));
}

void EngineTrace::write_register_set(uint8_t offset, uint8_t value) {
    char b[48];
    // The string register_name returns lives until the call ends, so its c_str() is good here.
    std::snprintf(b, sizeof b, "%s = 0x%02x", register_name(offset).c_str(), unsigned(value));
    write_event(b);
}

void EngineTrace::write_address_event(const char* words, uint32_t address) { write_event(words + hex32(address)); }

void EngineTrace::write_copied(uint32_t count) {
    write_event("copied " + std::to_string(count) + (count == 1 ? " byte" : " bytes"));
}

void EngineTrace::write_bus(const ScsiBus& scsi) {
    flush_bytes();
    // Stored before the line is built, which reads both; changed() compares the next bus state
    // with them.
    traced_connected_ = scsi.connected();
    traced_phase_ = uint8_t(scsi.phase());
    write_event(std::string("bus: ") + (traced_connected_ ? phase_name(traced_phase_) : "free"));
}

void EngineTrace::add_byte(uint8_t value) {
    // Bytes past the limit are still counted, so the total stays true.
    if (byte_count_ < bytes_shown_) {
        char b[4];
        std::snprintf(b, sizeof b, " %02x", value);
        bytes_ += b;
    }
    ++byte_count_;
}

void EngineTrace::write_bytes() {
    char b[48];
    // With a limit of 2, inbound bytes 01 02 03 give "received 3 bytes: 01 02 ...".
    std::snprintf(b, sizeof b, "%s %u byte%s:", inbound_ ? "received" : "sent", byte_count_, byte_count_ == 1 ? "" : "s");
    write_event(b + bytes_ + (byte_count_ > bytes_shown_ ? " ..." : ""));
    bytes_.clear();
    // A zero count makes a second flush write nothing.
    byte_count_ = 0;
}

void EngineTrace::write_dma_stop(uint8_t dstat) { write_event(stop_text("DSTAT", dstat, dstat_bits)); }

// Phase mismatch after one byte 0x41 sent, with a limit above 0: "sent 1 byte: 41", then "stop:
// SSTAT0 0x80 (phase mismatch)".
void EngineTrace::write_scsi_stop(uint8_t sstat0) {
    flush_bytes();
    write_event(stop_text("SSTAT0", sstat0, sstat0_bits));
}

} // namespace zintu::sim
