#pragma once

#include <array>
#include <string_view>

// The 42 keys of the remote picture that react to a click. Bounds are exclusive on all four sides:
// a key owns the pixels strictly between its lower and upper bounds. The code text carries its own
// leading space (" 02") because it is appended straight after the Set ID.
namespace KeyTable {

struct Key
{
    std::string_view name; // as printed on the remote; for people reading the table
    int xLow;
    int xHigh;
    int yLow;
    int yHigh;
    std::string_view code;

    constexpr bool contains(int x, int y) const { return xLow < x && x < xHigh && yLow < y && y < yHigh; }
};

inline constexpr int kKeyCount = 42;

// Table order is test order: the digits first, then the remaining keys from the top of the remote down.
extern const std::array<Key, kKeyCount> kKeys;

} // namespace KeyTable
