#pragma once
// The blocks the script wrote, as they were before each write, newest last: going back
// writes them back in reverse order, so that a disk image file is exactly as it was at
// the earlier point. Entries are numbered from the log's start for good; the history
// notes the number at each state it keeps.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "sim/scsi/disk_storage.h"

namespace zintu::sim {

class DiskUndoLog final : public BlockWriteObserver {
public:
    void before_block_write(DiskStorage& storage, uint64_t lba) override;

    uint64_t end() const { return first_ + entries_.size(); }  // the number the next write gets
    // Writes back every block saved from `mark` on, newest first, and forgets them.
    void undo_to(uint64_t mark);
    // Blocks saved before `mark` will never be written back.
    void forget_before(uint64_t mark);
    void clear();
    // For a look back that must change no file: from now on each block undo_to writes
    // back is first read as it stands, and put_kept_blocks_back writes those contents
    // again (each block as it stood before its first write back), then stops keeping.
    void keep_blocks_as_they_stand() { keeping_ = true; }
    void put_kept_blocks_back();
    std::size_t bytes() const { return bytes_; }

private:
    struct Saved {
        DiskStorage* storage = nullptr;
        uint64_t lba = 0;
        bool readable = false;  // a block the medium could not give is not written back
        std::vector<uint8_t> data;
    };

    std::deque<Saved> entries_;
    bool keeping_ = false;
    std::vector<Saved> as_they_stood_;  // in the order read
    uint64_t first_ = 0;
    std::size_t bytes_ = 0;
};

} // namespace zintu::sim
