// The state hash walks a part's State field by field: a member differing anywhere, at
// any depth and of any kind a State holds, gives another hash, with no list of members.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/engine/memory_watch.h"
#include "sim/machine/state_hash.h"

namespace zintu::test {
namespace {

// Checks that changing one member of a sample aggregate changes its hash. hash_of folds the bytes
// that sim::hash_state hands to its callback into one 64-bit number. Each case copies a prepared
// Sample, first requires equal hashes for the two, then applies its one change to the copy and
// requires different ones.
enum class Phase : uint8_t { first, second };

struct Inner {
    uint32_t count = 0;
    std::vector<uint8_t> bytes;
};

struct Sample {
    bool flag = false;
    int64_t credit = 0;
    Phase phase = Phase::first;
    std::array<uint8_t, 4> regs{};
    std::vector<uint8_t> bytes;
    std::deque<std::vector<uint8_t>> owed;
    std::optional<uint32_t> hit;
    Inner inner;
    std::vector<Inner> queue;
    sim::MemoryWatch watch;
};

uint64_t hash_of(const Sample& s) {
    uint64_t h = 0xCBF29CE484222325ull;
    // The callback can be called many times for one Sample, so h is captured by reference and
    // carries on from call to call. Each byte is XORed in before the multiplication, as in FNV-1a,
    // which makes the result depend on the order of the bytes; the unsigned product simply wraps.
    sim::hash_state([&](const void* p, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) h = (h ^ static_cast<const uint8_t*>(p)[k]) * 0x100000001B3ull;
    }, s);
    return h;
}

struct FieldCase {
    const char* name;
    std::function<void(Sample&)> change;
};

const WatchRange watched{0x1000, 4};
const WatchRange elsewhere{0x2000, 4};

class StateHash : public ::testing::TestWithParam<FieldCase> {};

TEST_P(StateHash, SeesAChangeOfEveryKindOfMember) {
    Sample before;
    // The cases need these starting contents: one writes bytes[1], another queue[0], and the deque
    // and watch cases need something to move or replace.
    before.bytes = {1, 2};
    before.owed = {{3}};
    before.queue = {Inner{}};
    before.watch.set(&watched, 1);
    Sample after = before;
    // The copy's vectors have storage of their own, so a hash that took in their addresses instead
    // of their contents would fail here.
    ASSERT_EQ(hash_of(after), hash_of(before));
    GetParam().change(after);
    EXPECT_NE(hash_of(after), hash_of(before));
}


// Several changes add no nonzero byte, so only a length or a presence flag can give them away: a
// zero appended to a vector, an optional set to 0, a queue element's bytes going from empty to
// {0}. In the deque case {{3}} becomes {{}, {3}}: the contents joined together are still the
// single byte 3, and only the separate lengths differ.
INSTANTIATE_TEST_SUITE_P(
    Members, StateHash,
    ::testing::Values(FieldCase{"a_bool", [](Sample& s) { s.flag = true; }},
                      FieldCase{"a_number", [](Sample& s) { s.credit = -1; }},
                      FieldCase{"an_enum", [](Sample& s) { s.phase = Phase::second; }},
                      FieldCase{"an_array_element", [](Sample& s) { s.regs[3] = 1; }},
                      FieldCase{"a_vector_element", [](Sample& s) { s.bytes[1] = 9; }},
                      FieldCase{"a_vector_length", [](Sample& s) { s.bytes.push_back(0); }},
                      FieldCase{"bytes_moved_between_vectors_of_a_deque", [](Sample& s) { s.owed = {{}, {3}}; }},
                      FieldCase{"an_optional_set", [](Sample& s) { s.hit = 0u; }},
                      FieldCase{"a_nested_aggregate", [](Sample& s) { s.inner.count = 1; }},
                      FieldCase{"an_aggregate_in_a_vector", [](Sample& s) { s.queue[0].bytes = {0}; }},
                      FieldCase{"a_write_watch_range", [](Sample& s) { s.watch.set(&elsewhere, 1); }},
                      FieldCase{"a_write_watch_hit", [](Sample& s) { s.watch.writing(0x1001, 0, 1, 8); }}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu::test
