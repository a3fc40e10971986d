#pragma once
// A bus that passes every access on to the machine and writes it down, in order, so
// that a test can see exactly which bytes the program touched and how often.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/bus.h"

namespace zintu::test {

struct BusAccess {
    enum Kind { mem_read, mem_write, port_read, port_write } kind;
    uint32_t address;  // physical address or port
    uint8_t value;
};

class RecordingBus final : public Bus {
public:
    // The card's register block as the default memory mapping puts it.
    static constexpr uint32_t card_block = 0xD800 * 16 + 0x7E00;

    explicit RecordingBus(Bus& inner) : inner_(inner) { install_bus(this); }
    ~RecordingBus() override { install_bus(&inner_); }

    uint8_t port_read(uint16_t port) override {
        uint8_t v = inner_.port_read(port);
        log.push_back({BusAccess::port_read, port, v});
        return v;
    }
    void port_write(uint16_t port, uint8_t value) override {
        log.push_back({BusAccess::port_write, port, value});
        inner_.port_write(port, value);
    }
    uint8_t mem_read(uint32_t physical) override {
        uint8_t v = inner_.mem_read(physical);
        log.push_back({BusAccess::mem_read, physical, v});
        return v;
    }
    void mem_write(uint32_t physical, uint8_t value) override {
        log.push_back({BusAccess::mem_write, physical, value});
        inner_.mem_write(physical, value);
    }
    void advance(uint32_t units) override { inner_.advance(units); }
    uint8_t* memory_block(uint32_t physical, uint32_t size) override { return inner_.memory_block(physical, size); }

    // The log as text: "r2f" and "w2c=78" for the card's register block at D800:7E00,
    // "m<address>" and "m<address>=vv" for other memory, "in 31f" and "out d2=02" for
    // ports; one space between accesses.
    std::string trace() const { return trace_of(log); }
    // Only the writes.
    std::string writes() const {
        std::vector<BusAccess> w;
        for (const BusAccess& a : log)
            if (a.kind == BusAccess::mem_write || a.kind == BusAccess::port_write) w.push_back(a);
        return trace_of(w);
    }
    void clear() { log.clear(); }

    std::vector<BusAccess> log;

private:
    static std::string trace_of(const std::vector<BusAccess>& accesses) {
        std::string s;
        char item[32];
        for (const BusAccess& a : accesses) {
            bool in_block = a.address >= card_block && a.address < card_block + 0x40;
            switch (a.kind) {
            case BusAccess::mem_read:
                if (in_block) std::snprintf(item, sizeof item, "r%02x", a.address - card_block);
                else std::snprintf(item, sizeof item, "m%05x", a.address);
                break;
            case BusAccess::mem_write:
                if (in_block) std::snprintf(item, sizeof item, "w%02x=%02x", a.address - card_block, a.value);
                else std::snprintf(item, sizeof item, "m%05x=%02x", a.address, a.value);
                break;
            case BusAccess::port_read: std::snprintf(item, sizeof item, "in %x", a.address); break;
            case BusAccess::port_write: std::snprintf(item, sizeof item, "out %x=%02x", a.address, a.value); break;
            }
            if (!s.empty()) s += ' ';
            s += item;
        }
        return s;
    }

    Bus& inner_;
};

} // namespace zintu::test
