#pragma once
// Where the engine's trace lines go (sim/watch/script_trace.h writes them to a file):
// the engine's side of its trace knows only this.
#include <cstdint>
#include <string>

namespace zintu::sim {

class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void line(const std::string& text) = 0;  // the newline is added
    // How many bytes of each transfer are written out.
    virtual uint32_t bytes_shown() const = 0;
};

} // namespace zintu::sim
