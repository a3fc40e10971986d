#pragma once
// The PC as the debugger reaches it: byte-wide I/O ports, physical memory and the
// program's own conventional memory. The simulated PC implements it; a backend for a
// real card could too.
#include <cstdint>
#include <string>

namespace zintu {

class WriteWatchPort;

class Bus {
public:
    virtual ~Bus() = default;

    virtual uint8_t port_read(uint16_t port) = 0;
    virtual void port_write(uint16_t port, uint8_t value) = 0;
    // Physical addresses are 32 bits wide; nothing answers above the first MiB.
    virtual uint8_t mem_read(uint32_t physical) = 0;
    virtual void mem_write(uint32_t physical, uint8_t value) = 0;

    // Time handed to the hardware: each access, each busy-loop pass and each key poll,
    // in units of one busy-loop pass.
    virtual void advance(uint32_t units) = 0;
    // The real time spent waiting for a key, in the same units. Hardware whose time
    // matters only while its chip runs (the simulated PC) leaves it out otherwise, so
    // that the pauses between keys change nothing the chip does.
    virtual void wait_for_key(uint32_t units) { advance(units); }

    // The program's own memory at a fixed physical address, as a far pointer reaches
    // it (text video memory, the script image, the table area): `size` bytes at
    // `physical`, or null when that range is not plain memory.
    virtual uint8_t* memory_block(uint32_t physical, uint32_t size) = 0;

    // What the hardware has to tell the user, once (lines for a message box); empty
    // when there is nothing to tell.
    virtual std::string take_notice() { return {}; }

    // The card's write watches (platform/write_watch.h), when the hardware has them.
    virtual WriteWatchPort* write_watch_port() { return nullptr; }
};

void install_bus(Bus* bus);
Bus& bus();

} // namespace zintu
