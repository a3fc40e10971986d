#pragma once
// What the script engine tells its trace (sim/engine/trace_sink.h, written by sim/watch/script_trace.h): each instruction, what it
// read and did, the bus as it changes, the bytes of each transfer, each stop. With no
// trace file every call does nothing, so the engine calls it unconditionally.
#include <cstdint>
#include <string>

#include "sim/scsi/scsi_bus.h"

namespace zintu::sim {

class TraceSink;
struct DecodedInstruction;

class EngineTrace {
public:
    void attach(TraceSink* file);  // null: no trace
    bool on() const { return file_ != nullptr; }

    void instruction(const DecodedInstruction& d) { if (on()) write_instruction(d); }
    void event(const char* text) { if (on()) write_event(text); }
    // Something done to the chip from outside its script (an abort, a reset).
    void note(const char* text) {
        if (!on()) return;
        flush_bytes();
        write_event(text);
    }

    // What an instruction read besides its own words.
    void table_entry(uint32_t entry, uint32_t count, uint32_t address) { if (on()) write_table_entry(entry, count, address); }
    void indirect_address(uint32_t pointer, uint32_t address) { if (on()) write_indirect(pointer, address); }
    void id_word(uint32_t entry, uint32_t word) { if (on()) write_id_word(entry, word); }

    void register_set(uint8_t offset, uint8_t value) { if (on()) write_register_set(offset, value); }
    void transferred(uint32_t to) { if (on()) write_address_event("to ", to); }
    void not_taken() { event("not taken"); }
    void sigp(uint32_t to) { if (on()) write_address_event("SIGP: to ", to); }
    void copied(uint32_t count) { if (on()) write_copied(count); }

    // The bus when it changed since last written down (the bytes of a move cut short
    // go before it).
    void bus(const ScsiBus& scsi) {
        if (on() && changed(scsi)) write_bus(scsi);
    }
    void begin_transfer(bool inbound) {
        inbound_ = inbound;
        byte_count_ = 0;
        bytes_.clear();
    }
    void byte(uint8_t value) { if (on()) add_byte(value); }
    void flush_bytes() { if (on() && byte_count_ != 0) write_bytes(); }

    void dma_stop(uint8_t dstat) { if (on()) write_dma_stop(dstat); }
    void scsi_stop(uint8_t sstat0) { if (on()) write_scsi_stop(sstat0); }
    void watchdog() { if (on()) { flush_bytes(); write_event("stop: watchdog"); } }

private:
    bool changed(const ScsiBus& scsi) const;
    void write_instruction(const DecodedInstruction& d);
    void write_event(const std::string& text);
    void write_table_entry(uint32_t entry, uint32_t count, uint32_t address);
    void write_indirect(uint32_t pointer, uint32_t address);
    void write_id_word(uint32_t entry, uint32_t word);
    void write_register_set(uint8_t offset, uint8_t value);
    void write_address_event(const char* words, uint32_t address);
    void write_copied(uint32_t count);
    void write_bus(const ScsiBus& scsi);
    void add_byte(uint8_t value);
    void write_bytes();
    void write_dma_stop(uint8_t dstat);
    void write_scsi_stop(uint8_t sstat0);

    TraceSink* file_ = nullptr;
    uint32_t bytes_shown_ = 0;       // of each transfer, from the trace file's setting
    // The bus as last written down.
    bool traced_connected_ = false;
    uint8_t traced_phase_ = 0xFF;
    // The bytes of the transfer in progress.
    bool inbound_ = false;
    uint32_t byte_count_ = 0;
    std::string bytes_;
};

} // namespace zintu::sim
