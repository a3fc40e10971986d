/*
 * Sends each port or memory access to the single installed bus, then advances simulated time, so a
 * read returns the value from before its own cost is charged.
 */
#include "platform/hardware.h"

#include <cstdlib>

#include "platform/bus.h"
#include "platform/far_memory.h"
#include "platform/write_watch.h"

namespace zintu {

namespace {
Bus* installed_bus = nullptr;
// A bus access takes about as long as a few passes of an empty loop.
constexpr uint32_t access_cost = 4;
} // namespace

// Keeps the pointer without owning it: the bus must outlive its use here, and null uninstalls it.
void install_bus(Bus* bus) { installed_bus = bus; }

Bus& bus() {
    if (installed_bus == nullptr) std::abort();  // start-up installs the machine first
    return *installed_bus;
}

// Unlike bus(), answers null instead of aborting when no bus is installed.
WriteWatchPort* write_watch_port() { return installed_bus != nullptr ? installed_bus->write_watch_port() : nullptr; }

uint8_t port_read_byte(uint16_t port) {
    uint8_t value = bus().port_read(port);
    bus().advance(access_cost);
    return value;
}

void port_write_byte(uint16_t port, uint8_t value) {
    bus().port_write(port, value);
    bus().advance(access_cost);
}

uint8_t mem_read_byte(uint16_t segment, uint16_t offset) {
    // B800:0010 becomes 0xB8010; FFFF:FFFF becomes 0x10FFEF, passed on without wrapping to 20
    // bits.
    uint8_t value = bus().mem_read(physical_address(segment, offset));
    bus().advance(access_cost);
    return value;
}

void mem_write_byte(uint16_t segment, uint16_t offset, uint8_t value) {
    bus().mem_write(physical_address(segment, offset), value);
    bus().advance(access_cost);
}

void spend_loop_passes(uint32_t passes) { bus().advance(passes); }

void spend_key_wait(uint32_t passes) { bus().wait_for_key(passes); }

} // namespace zintu
