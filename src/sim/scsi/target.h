#pragma once
// A target as the machine holds it: the bus's side of it (ScsiTarget), the setup it was
// made from, its medium, and its whole state as one value that a snapshot copies and
// puts back. The disk (sim/scsi/scsi_disk.h) is the one kind there is today.
#include <cstdint>

#include "sim/scsi/disk_storage.h"
#include "sim/scsi/scsi_target.h"
#include "sim/scsi/target_setup.h"
#include "sim/scsi/target_state.h"

namespace zintu::sim {

class Target : public ScsiTarget {
public:
    virtual const TargetSetup& setup() const = 0;
    virtual DiskStorage& storage() = 0;
    virtual uint64_t block_count() const = 0;
    // Hears of each block before it is written (null: nobody).
    virtual void set_block_write_observer(BlockWriteObserver* observer) = 0;
    virtual const TargetState& state() const = 0;
    virtual void restore(const TargetState& state) = 0;
};

} // namespace zintu::sim
