#pragma once
// What is written into memory, read back whole: a report kept for a summary or a child.
#include <cstdio>
#include <cstdlib>
#include <string>

class TextSink {
public:
    TextSink() : file_(open_memstream(&data_, &size_)) {}
    ~TextSink() {
        if (file_ != nullptr) std::fclose(file_);
        std::free(data_);
    }
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;
    std::FILE* file() { return file_; }
    std::string text() {
        std::fflush(file_);
        return std::string(data_ != nullptr ? data_ : "", size_);
    }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    std::FILE* file_;
};
