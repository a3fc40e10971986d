/*
 * Plays the initiator's side of a connection on the simulated bus, with a REQ/ACK handshake for
 * each byte. run selects a target and hands over to follow, which reads the phase before each
 * transfer and lets send or receive move the bytes, so the target sets the order. Both stop when
 * the target leaves the phase, and the caller learns of it from a short count.
 */
#include "sim/scsi_initiator.h"

namespace zintu::sim::test {

std::vector<uint8_t> ten_byte_command(uint8_t opcode, uint32_t lba, uint16_t blocks) {
    return {opcode, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), 0,
            uint8_t(blocks >> 8), uint8_t(blocks), 0};
}

std::vector<uint8_t> read10(uint32_t lba, uint16_t blocks) { return ten_byte_command(0x28, lba, blocks); }
std::vector<uint8_t> write10(uint32_t lba, uint16_t blocks) { return ten_byte_command(0x2A, lba, blocks); }

std::vector<uint8_t> TestInitiator::receive(ScsiPhase phase, size_t count, bool hold_last_ack) {
    std::vector<uint8_t> bytes;
    while (bytes.size() < count && in_phase(phase)) {
        bytes.push_back(bus_.data_lines());
        bus_.acknowledge();
        // ACK left up on the last byte keeps the target from going on, so the caller can raise ATN
        // before releasing it and so answer a message with MESSAGE REJECT.
        if (!(hold_last_ack && bytes.size() == count)) bus_.release_acknowledge();
    }
    return bytes;
}

size_t TestInitiator::send(ScsiPhase phase, const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size() && in_phase(phase)) {
        bus_.set_initiator_data(bytes[sent]);
        // ATN has to fall before the last ACK: a target that still sees it then would ask for
        // another message byte.
        if (phase == ScsiPhase::message_out && sent + 1 == bytes.size()) bus_.set_attention(false);
        bus_.acknowledge();
        bus_.release_acknowledge();
        ++sent;
    }
    return sent;
}

Transcript TestInitiator::run(uint8_t target_id, const std::vector<uint8_t>& messages,
                              const std::vector<uint8_t>& cdb, const std::vector<uint8_t>& data_out) {
    if (!bus_.select(uint8_t(1u << target_id), own_id_mask, !messages.empty())) return Transcript{};
    return follow(messages, cdb, data_out);
}

Transcript TestInitiator::follow(const std::vector<uint8_t>& messages, const std::vector<uint8_t>& cdb,
                                 const std::vector<uint8_t>& data_out) {
    Transcript t;
    t.selected = bus_.connected();
    size_t messages_sent = 0, data_sent = 0;
    constexpr long byte_limit = 1 << 22;  // a target that never lets go fails the test, not the run
    // moved counts passes, not bytes, as one MESSAGE OUT pass may send several.
    for (long moved = 0; bus_.connected() && bus_.requesting() && moved < byte_limit; ++moved) {
        ScsiPhase phase = bus_.phase();
        if (t.phases.empty() || t.phases.back() != phase) {
            t.phases.push_back(phase);
            if (on_phase) on_phase(phase);
        }
        switch (phase) {
        case ScsiPhase::message_out:
            if (messages_sent < messages.size()) {
                // The rest of the messages in one go, as a single block move sends them.
                messages_sent += send(phase, std::vector<uint8_t>(messages.begin() + long(messages_sent), messages.end()));
            } else {
                send(phase, {0x08});
            }
            break;
        case ScsiPhase::command:
            send(phase, {t.command_bytes < cdb.size() ? cdb[t.command_bytes] : uint8_t(0)});
            // Zeros sent past the end of cdb count too.
            ++t.command_bytes;
            break;
        case ScsiPhase::data_out:
            send(phase, {data_sent < data_out.size() ? data_out[data_sent] : uint8_t(0)});
            ++data_sent;
            break;
        // at(0) throws if nothing came, so on_phase must not move the bus out of the phase read
        // above.
        case ScsiPhase::data_in: t.data_in.push_back(receive(phase, 1).at(0)); break;
        case ScsiPhase::status: t.status.push_back(receive(phase, 1).at(0)); break;
        case ScsiPhase::message_in: t.message_in.push_back(receive(phase, 1).at(0)); break;
        default: return t;  // reserved phases: nothing an initiator can do
        }
    }
    // Stays false when the target is still connected but has stopped requesting, or when the limit
    // ended the loop.
    t.bus_free = !bus_.connected();
    return t;
}

} // namespace zintu::sim::test
