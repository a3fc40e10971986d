/*
 * Reads each block just before it is written and stacks the old contents, then pops them newest
 * first to return to an earlier point. undo_to drops entries at the back and forget_before at the
 * front, where first_ moves on so that the remaining numbers stay good; bytes_ follows both. While
 * blocks are being kept, undo_to also fills as_they_stood_, which put_kept_blocks_back writes out
 * and empties.
 */
#include "sim/scsi/disk_undo_log.h"

#include <algorithm>
#include <vector>

namespace zintu::sim {

void DiskUndoLog::before_block_write(DiskStorage& storage, uint64_t lba) {
    Saved saved{&storage, lba, false, std::vector<uint8_t>(storage.block_length())};
    saved.readable = storage.read_block(lba, saved.data.data());
    bytes_ += saved.data.size() + sizeof saved;
    entries_.push_back(std::move(saved));
}

void DiskUndoLog::undo_to(uint64_t mark) {
    std::vector<DiskStorage*> touched;
    // Taking the later of mark and first_ stops the loop at an empty log even when mark was
    // already forgotten. With first_ 10, five entries and mark 12, entries 14, 13 and 12 go.
    while (end() > std::max(mark, first_)) {
        Saved& saved = entries_.back();
        if (keeping_ && saved.readable) {
            Saved now{saved.storage, saved.lba, false, std::vector<uint8_t>(saved.storage->block_length())};
            now.readable = saved.storage->read_block(saved.lba, now.data.data());
            as_they_stood_.push_back(std::move(now));
        }
        if (saved.readable) saved.storage->write_block(saved.lba, saved.data.data());
        if (std::find(touched.begin(), touched.end(), saved.storage) == touched.end())
            touched.push_back(saved.storage);
        bytes_ -= saved.data.size() + sizeof saved;
        entries_.pop_back();
    }
    for (DiskStorage* storage : touched) storage->flush();
}

// Newest read first, so a block read more than once ends as it stood at its first read.
void DiskUndoLog::put_kept_blocks_back() {
    std::vector<DiskStorage*> touched;
    for (auto it = as_they_stood_.rbegin(); it != as_they_stood_.rend(); ++it) {
        if (it->readable) it->storage->write_block(it->lba, it->data.data());
        if (std::find(touched.begin(), touched.end(), it->storage) == touched.end()) touched.push_back(it->storage);
    }
    for (DiskStorage* storage : touched) storage->flush();
    as_they_stood_.clear();
    keeping_ = false;
}

void DiskUndoLog::forget_before(uint64_t mark) {
    while (first_ < mark && !entries_.empty()) {
        bytes_ -= entries_.front().data.size() + sizeof(Saved);
        entries_.pop_front();
        ++first_;
    }
}

void DiskUndoLog::clear() {
    first_ = end();
    entries_.clear();
    bytes_ = 0;
}

} // namespace zintu::sim
