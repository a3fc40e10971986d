#pragma once
// The simulated direct-access disk: the command set of a block device on the target
// protocol (sim/scsi/target_protocol.h), its blocks kept in a DiskStorage.
//
// Commands: TEST UNIT READY, REQUEST SENSE, INQUIRY, READ CAPACITY(10), READ(6),
// READ(10), WRITE(6), WRITE(10), MODE SENSE(6); anything else, or a block out of range,
// ends in CHECK CONDITION with ILLEGAL REQUEST sense. Choices where SCSI-2 leaves room:
//   - The sense data stay until the next command (REQUEST SENSE returns and clears
//     them); a pending UNIT ATTENTION (after power-up or a bus reset when set up, and
//     always after a reset a target drove) ends the next command but INQUIRY and
//     REQUEST SENSE in CHECK CONDITION, and REQUEST SENSE reports it.
//   - LUNs other than 0: INQUIRY answers GOOD with peripheral qualifier 3 (no device
//     there), REQUEST SENSE GOOD with ILLEGAL REQUEST, LOGICAL UNIT NOT SUPPORTED; every
//     other command ends in CHECK CONDITION with that sense.
//   - A READ or WRITE moves the blocks before the first bad one (a medium-error fault's,
//     or one the storage cannot read or write), then ends in CHECK CONDITION, MEDIUM
//     ERROR (3/11/00 reading, 3/0C/00 writing), the bad block in the sense data's
//     information field (VALID set). A failing medium is never GOOD. A transfer-error
//     fault ends a READ or WRITE the same way after its good blocks.
//   - A write-protect fault or a read-only disk sets MODE SENSE's WP bit.
//
// Every block written reaches the storage through `write_medium`, so a snapshot of the
// disk is its TargetState and its storage.
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/scsi/disk_storage.h"
#include "sim/scsi/target_protocol.h"

namespace zintu::sim {

class ScsiDisk final : public TargetProtocol {
public:
    static constexpr uint8_t default_id = 0;
    static constexpr uint32_t block_size = DiskStorage::block_size;
    static constexpr uint64_t default_blocks = 2048;

    explicit ScsiDisk(std::unique_ptr<DiskStorage> storage, TargetSetup setup = {});

    DiskStorage& storage() override { return *storage_; }
    uint64_t block_count() const override { return storage_->block_count(); }
    void set_block_write_observer(BlockWriteObserver* observer) override { write_observer_ = observer; }

private:
    void execute() override;
    bool load_next_block(std::vector<uint8_t>& out) override;
    bool store_block(const uint8_t* block) override;
    uint32_t block_length() const override { return storage_->block_length(); }

    bool write_medium(uint64_t lba, const uint8_t* block);
    void medium_error(uint8_t code, uint64_t lba);
    void clear_sense();
    void send_data(std::vector<uint8_t> bytes, uint32_t allocation_length);
    void note_block_range();
    void start_block_transfer(uint64_t lba, uint64_t blocks, bool reading);
    void inquiry(bool lun_present);
    void request_sense(bool lun_present);
    void read_capacity();
    void mode_sense();
    std::vector<uint8_t> sense_data(uint8_t key, uint8_t code) const;

    std::unique_ptr<DiskStorage> storage_;
    BlockWriteObserver* write_observer_ = nullptr;
};

} // namespace zintu::sim
