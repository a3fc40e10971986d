#pragma once
// Where the simulated disk keeps its blocks (512 bytes unless made with another size):
// in memory, or in an image file whose every written block reaches the file itself.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zintu::sim {

class DiskStorage {
public:
    static constexpr uint32_t block_size = 512;

    virtual ~DiskStorage() = default;
    virtual uint64_t block_count() const = 0;
    virtual uint32_t block_length() const { return block_size; }
    // One block; false when the medium could not give or take it.
    virtual bool read_block(uint64_t lba, uint8_t* out) = 0;
    virtual bool write_block(uint64_t lba, const uint8_t* data) = 0;
    // Everything written so far is on the medium.
    virtual bool flush() = 0;
};

// Hears of every block a target is about to write to its storage (the history's undo
// log), before the write.
class BlockWriteObserver {
public:
    virtual ~BlockWriteObserver() = default;
    virtual void before_block_write(DiskStorage& storage, uint64_t lba) = 0;
};

// Blocks in memory, all zero until written; only written blocks take room.
class MemoryDisk final : public DiskStorage {
public:
    explicit MemoryDisk(uint64_t blocks, uint32_t block_length = block_size)  // never without a block
        : blocks_(blocks == 0 ? 1 : blocks), block_length_(block_length) {}
    uint64_t block_count() const override { return blocks_; }
    uint32_t block_length() const override { return block_length_; }
    bool read_block(uint64_t lba, uint8_t* out) override;
    bool write_block(uint64_t lba, const uint8_t* data) override;
    bool flush() override { return true; }

private:
    uint64_t blocks_;
    uint32_t block_length_;
    std::unordered_map<uint64_t, std::vector<uint8_t>> written_;
};

// An image file: a whole number of blocks, opened read-write and never truncated. A
// missing file is created with the given number of zero blocks.
class ImageFileDisk final : public DiskStorage {
public:
    // Null with the reason in error when the file cannot serve as an image.
    static std::unique_ptr<ImageFileDisk> open(const std::string& path, uint64_t blocks_if_created,
                                               std::string& error, uint32_t block_length = block_size);
    ~ImageFileDisk() override;
    ImageFileDisk(const ImageFileDisk&) = delete;
    ImageFileDisk& operator=(const ImageFileDisk&) = delete;

    uint64_t block_count() const override { return blocks_; }
    uint32_t block_length() const override { return block_length_; }
    bool read_block(uint64_t lba, uint8_t* out) override;
    bool write_block(uint64_t lba, const uint8_t* data) override;
    bool flush() override;

private:
    ImageFileDisk(int fd, uint64_t blocks, uint32_t block_length)
        : fd_(fd), blocks_(blocks), block_length_(block_length) {}

    int fd_;
    uint64_t blocks_;
    uint32_t block_length_;
};

// The image named by path, or a disk in memory when path is empty.
std::unique_ptr<DiskStorage> open_disk_storage(const std::string& path, uint64_t blocks, std::string& error,
                                               uint32_t block_length = DiskStorage::block_size);

} // namespace zintu::sim
