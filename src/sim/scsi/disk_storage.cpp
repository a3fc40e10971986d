/*
 * Reads and writes single blocks by number, either in a map of written blocks or at the matching
 * offset of an image file. open_disk_storage picks between the two by whether a path is given. An
 * image is opened or created, then examined and locked before an object exists, so the reads and
 * writes can rely on a regular file of whole blocks. Both kinds refuse a block number at or past
 * the end.
 */
#include "sim/scsi/disk_storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zintu::sim {

bool MemoryDisk::read_block(uint64_t lba, uint8_t* out) {
    if (lba >= blocks_) return false;
    auto found = written_.find(lba);
    // An unwritten block reads as zeros without an entry being made for it, so reading does not
    // make the map grow.
    if (found == written_.end()) std::memset(out, 0, block_length_);
    else std::memcpy(out, found->second.data(), block_length_);
    return true;
}

bool MemoryDisk::write_block(uint64_t lba, const uint8_t* data) {
    if (lba >= blocks_) return false;
    written_[lba].assign(data, data + block_length_);
    return true;
}

namespace {

std::string reason(const std::string& what) { return what + " (" + std::strerror(errno) + ")"; }

// A new image: the file is made exclusively, so an existing one is never touched, and
// removed again when it cannot be given its size.
int create_image(const std::string& path, uint64_t blocks, uint32_t block_length, std::string& error) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = reason("cannot be created");
        return -1;
    }
    if (::ftruncate(fd, off_t(blocks * block_length)) != 0) {
        // The reason is built before close and unlink, since either may change errno.
        error = reason("cannot be given " + std::to_string(blocks) + " blocks");
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    return fd;
}

} // namespace

std::unique_ptr<ImageFileDisk> ImageFileDisk::open(const std::string& path, uint64_t blocks_if_created,
                                                   std::string& error, uint32_t block_length) {
    blocks_if_created = std::max<uint64_t>(blocks_if_created, 1);  // an empty image would be refused
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    // Only a missing file leads to creation; another failure, such as a lack of permission, is
    // reported and no file is made.
    if (fd < 0 && errno == ENOENT) fd = create_image(path, blocks_if_created, block_length, error);
    else if (fd < 0) error = reason("cannot be opened for reading and writing");
    if (fd < 0) return nullptr;

    struct stat info {};
    auto refuse = [&](const std::string& why) {
        error = why;
        ::close(fd);
        return nullptr;
    };
    if (::fstat(fd, &info) != 0) return refuse(reason("cannot be examined"));
    if (!S_ISREG(info.st_mode)) return refuse("is not a regular file");
    if (info.st_size == 0 || info.st_size % block_length != 0)
        return refuse("holds " + std::to_string(info.st_size) + " bytes, not a whole number of " +
                      std::to_string(block_length) + "-byte blocks");
    // The lock is not waited for, and it goes when the descriptor is closed. It belongs to this
    // one opening, so a second opening of the same image is refused even within this program.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return refuse("is in use by another program");
    return std::unique_ptr<ImageFileDisk>(
        new ImageFileDisk(fd, uint64_t(info.st_size) / block_length, block_length));
}

ImageFileDisk::~ImageFileDisk() { ::close(fd_); }

bool ImageFileDisk::read_block(uint64_t lba, uint8_t* out) {
    if (lba >= blocks_) return false;
    // A short count is a failure just like an error. With 512-byte blocks, block 3 starts at byte
    // 1536 and all 512 bytes must come back.
    return ::pread(fd_, out, block_length_, off_t(lba * block_length_)) == ssize_t(block_length_);
}

bool ImageFileDisk::write_block(uint64_t lba, const uint8_t* data) {
    if (lba >= blocks_) return false;
    return ::pwrite(fd_, data, block_length_, off_t(lba * block_length_)) == ssize_t(block_length_);
}

bool ImageFileDisk::flush() { return ::fdatasync(fd_) == 0; }

std::unique_ptr<DiskStorage> open_disk_storage(const std::string& path, uint64_t blocks, std::string& error,
                                               uint32_t block_length) {
    if (path.empty()) return std::make_unique<MemoryDisk>(blocks, block_length);
    return ImageFileDisk::open(path, blocks, error, block_length);
}

} // namespace zintu::sim
