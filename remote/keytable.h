#pragma once

#include <QtCore/qnamespace.h>

#include <array>
#include <string_view>

// The 42 keys of the remote picture that react to a click. Bounds are exclusive on all four sides:
// a key owns the pixels strictly between its lower and upper bounds. The code text carries its own
// leading space (" 02") because it is appended straight after the Set ID.
//
// Every way of pressing a key reads this one table: the click's hit test, the keyboard, the
// tooltips, the screen reader's buttons and the command line's key names.
namespace KeyTable {

struct Key
{
    std::string_view name;  // as printed on the remote; for people reading the table
    std::string_view id;    // the command line's name: lower-case words joined by hyphens
    std::string_view label; // what a screen reader speaks and a tooltip shows
    int xLow;
    int xHigh;
    int yLow;
    int yHigh;
    std::string_view code;
    // The keyboard keys (Qt::Key) that press it while the remote is shown; 0 fills an unused place.
    // The digits have none: typed digits tune a channel instead.
    std::array<int, 2> keyboard{};
    std::string_view keyboardName{}; // the first keyboard key as a tooltip names it

    constexpr bool contains(int x, int y) const { return xLow < x && x < xHigh && yLow < y && y < yHigh; }
};

inline constexpr int kKeyCount = 42;

// Table order is test order: the digits first, then the remaining keys from the top of the remote down.
extern const std::array<Key, kKeyCount> kKeys;

// The key with that command-line name; null when there is none. Names are matched exactly.
const Key *findById(std::string_view id);

// The key that a keyboard key (a Qt::Key value) presses; null when it presses none.
const Key *findByKeyboard(int qtKey);

} // namespace KeyTable
