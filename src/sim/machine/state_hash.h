#pragma once
// A part's state value fed to a hash field by field, with no list of its fields to keep:
// Boost.PFR walks an aggregate's members, so a member added to a State is hashed as
// soon as it is there. Numbers and enums go in as their bytes, a container as its size
// and its elements, an optional as whether it holds a value and the value, a member
// that is itself an aggregate by its own members.
#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <type_traits>

#include <boost/pfr.hpp>

#include "sim/engine/memory_watch.h"

namespace zintu::sim {

using StateFeed = std::function<void(const void*, std::size_t)>;

namespace state_hash_detail {
template <typename T>
inline constexpr bool is_optional = false;
template <typename T>
inline constexpr bool is_optional<std::optional<T>> = true;
template <typename T>
concept Sized = requires(const T& t) {
    std::begin(t);
    std::end(t);
    std::size(t);
};
} // namespace state_hash_detail

template <typename T>
void hash_state(const StateFeed& feed, const T& value) {
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        feed(&value, sizeof value);
    } else if constexpr (state_hash_detail::is_optional<T>) {
        bool held = value.has_value();
        feed(&held, sizeof held);
        if (held) hash_state(feed, *value);
    } else if constexpr (state_hash_detail::Sized<T>) {
        std::size_t size = std::size(value);
        feed(&size, sizeof size);
        for (const auto& element : value) hash_state(feed, element);
    } else if constexpr (std::is_same_v<T, MemoryWatch>) {
        hash_state(feed, value.ranges());
        hash_state(feed, value.hit());
    } else {
        static_assert(std::is_aggregate_v<T>, "a state value is made of numbers, enums, containers and aggregates");
        boost::pfr::for_each_field(value, [&](const auto& field) { hash_state(feed, field); });
    }
}

} // namespace zintu::sim
