#include "sim/scsi_bus.h"

#include "sim/scsi_target.h"

namespace zintu::sim {

void ScsiBus::attach(uint8_t id, ScsiTarget& target) { targets_[id & 7] = &target; }
void ScsiBus::detach(uint8_t id) { targets_[id & 7] = nullptr; }
void ScsiBus::reset() {}
bool ScsiBus::select(uint8_t, uint8_t, bool) { return false; }
void ScsiBus::set_attention(bool asserted) { atn_ = asserted; }
void ScsiBus::set_initiator_data(uint8_t byte) { initiator_data_ = byte; }
void ScsiBus::acknowledge() {}
void ScsiBus::release_acknowledge() {}
bool ScsiBus::connected() const { return false; }
bool ScsiBus::requesting() const { return false; }
ScsiPhase ScsiBus::phase() const { return ScsiPhase::data_out; }
uint8_t ScsiBus::control_lines() const { return 0; }
uint8_t ScsiBus::data_lines() const { return 0; }
ScsiTarget* ScsiBus::connected_target() const { return nullptr; }
void ScsiBus::settle() {}

} // namespace zintu::sim
