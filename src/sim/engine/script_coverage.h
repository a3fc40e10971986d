#pragma once
// What a script's run covered, by instruction address: how often the chip fetched each
// instruction, and how often each conditional transfer (JUMP, CALL, RETURN or INT with
// a condition) went and did not go. The engine counts into it while one is attached
// (zintu-run --coverage); detached, the count costs the engine one test a fetch. Kept
// in flat tables over the PC's memory, so a count is an increment.
#include <cstdint>
#include <vector>

namespace zintu::sim {

class ScriptCoverage {
public:
    static constexpr uint32_t memory_size = 0x100000;  // what the chip fetches from; beyond it nothing is counted

    struct Branch {
        uint64_t taken = 0, not_taken = 0;
    };

    ScriptCoverage() : fetches_(memory_size / 4, 0), branches_(memory_size / 4) {}

    void fetched(uint32_t address) {
        if (address < memory_size) ++fetches_[address >> 2];
    }
    void transfer(uint32_t address, bool taken) {
        if (address >= memory_size) return;
        Branch& b = branches_[address >> 2];
        ++(taken ? b.taken : b.not_taken);
    }

    uint64_t fetches(uint32_t address) const { return address < memory_size ? fetches_[address >> 2] : 0; }
    Branch branch(uint32_t address) const { return address < memory_size ? branches_[address >> 2] : Branch{}; }

private:
    std::vector<uint64_t> fetches_;
    std::vector<Branch> branches_;
};

} // namespace zintu::sim
