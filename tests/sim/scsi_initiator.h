#pragma once
// A tiny initiator for tests: it drives a ScsiBus byte by byte the way the chip's
// script engine does (wait for REQ, check the phase, put or take the byte, ACK, release
// ACK; ATN dropped before the last byte of a MESSAGE OUT), and writes down what it saw.
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/scsi/scsi_bus.h"

namespace zintu::sim::test {

struct Transcript {
    bool selected = false;
    std::vector<ScsiPhase> phases;      // each phase as it began
    std::vector<uint8_t> data_in;
    size_t command_bytes = 0;           // CDB bytes the target took
    std::vector<uint8_t> status;
    std::vector<uint8_t> message_in;
    bool bus_free = false;              // the target left the bus at the end
};

// Ten-byte command blocks (READ(10), WRITE(10) and their kin): a 32-bit block address,
// a 16-bit count.
std::vector<uint8_t> ten_byte_command(uint8_t opcode, uint32_t lba, uint16_t blocks);
std::vector<uint8_t> read10(uint32_t lba, uint16_t blocks);
std::vector<uint8_t> write10(uint32_t lba, uint16_t blocks);
inline const std::vector<uint8_t> test_unit_ready = {0x00, 0, 0, 0, 0, 0};
inline const std::vector<uint8_t> request_sense = {0x03, 0, 0, 0, 18, 0};

// Blocks whose bytes differ from block to block and within one, so a block moved to the
// wrong place or cut short shows.
inline std::vector<uint8_t> pattern(uint32_t first_block, uint32_t blocks) {
    std::vector<uint8_t> bytes(size_t(blocks) * 512);
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = uint8_t(first_block * 7 + k / 512 + k % 251);
    return bytes;
}

class TestInitiator {
public:
    static constexpr uint8_t own_id_mask = 0x80;  // ID 7

    explicit TestInitiator(ScsiBus& bus) : bus_(bus) {}

    // Called when the target enters a new phase, before its first byte moves.
    std::function<void(ScsiPhase)> on_phase;

    // One whole connection: selection (with ATN when there are messages to send), then
    // whatever the target asks for, until it leaves the bus. Missing CDB or data out
    // bytes go as 0; MESSAGE OUT asked for beyond the messages gets NO OPERATION.
    Transcript run(uint8_t target_id, const std::vector<uint8_t>& messages, const std::vector<uint8_t>& cdb,
                   const std::vector<uint8_t>& data_out = {});
    // The same for a connection that is already there (after a reselection the
    // initiator answered): whatever the target asks for until it leaves the bus.
    Transcript follow(const std::vector<uint8_t>& messages = {}, const std::vector<uint8_t>& cdb = {},
                      const std::vector<uint8_t>& data_out = {});

    // Single steps, as a script's block moves make them. Each moves at most count bytes
    // while the target asks in this phase and returns the bytes moved.
    std::vector<uint8_t> receive(ScsiPhase phase, size_t count, bool hold_last_ack = false);
    size_t send(ScsiPhase phase, const std::vector<uint8_t>& bytes);

private:
    bool in_phase(ScsiPhase phase) const { return bus_.connected() && bus_.requesting() && bus_.phase() == phase; }

    ScsiBus& bus_;
};

} // namespace zintu::sim::test
