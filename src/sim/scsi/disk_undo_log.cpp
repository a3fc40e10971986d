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
    while (end() > std::max(mark, first_)) {
        Saved& saved = entries_.back();
        if (saved.readable) saved.storage->write_block(saved.lba, saved.data.data());
        if (std::find(touched.begin(), touched.end(), saved.storage) == touched.end())
            touched.push_back(saved.storage);
        bytes_ -= saved.data.size() + sizeof saved;
        entries_.pop_back();
    }
    for (DiskStorage* storage : touched) storage->flush();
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
