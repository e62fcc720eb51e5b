/*
 * Holds the remote's keys as one constant table and finds a row by command-line name or by
 * keyboard key. Both lookups walk the table from the top and return a pointer into it, so callers
 * own nothing and the pointer stays valid while the program runs. The row count must match
 * kKeyCount: a surplus row does not compile, but a missing one leaves a zero-filled entry at the
 * end, whose empty id findById() would match for an empty name. Bounds are exclusive, so "digit-1"
 * (11, 36, 402, 425) reacts to x 12 to 35 and y 403 to 424.
 */
#include "keytable.h"

#include <algorithm>

namespace KeyTable {

using enum Qt::Key;

// Power has no keyboard key on purpose: one stray key press must not switch the television off.
// clang-format off
const std::array<Key, kKeyCount> kKeys = {{
    // name           id                label             xLow xHigh yLow yHigh code keyboard (Qt::Key), its name
    {"1",             "digit-1",        "Digit 1",         11,  36, 402, 425, " 11"},
    {"2",             "digit-2",        "Digit 2",         61,  85, 402, 425, " 12"},
    {"3",             "digit-3",        "Digit 3",        110, 133, 402, 425, " 13"},
    {"4",             "digit-4",        "Digit 4",         11,  36, 444, 464, " 14"},
    {"5",             "digit-5",        "Digit 5",         61,  85, 444, 464, " 15"},
    {"6",             "digit-6",        "Digit 6",        110, 133, 444, 464, " 16"},
    {"7",             "digit-7",        "Digit 7",         11,  36, 485, 505, " 17"},
    {"8",             "digit-8",        "Digit 8",         61,  85, 485, 505, " 18"},
    {"9",             "digit-9",        "Digit 9",        110, 133, 485, 505, " 19"},
    {"0",             "digit-0",        "Digit 0",         61,  85, 525, 547, " 10"},
    {"ENERGY SAVING", "energy-saving",  "Energy saving",   15,  36,  20,  30, " 95"},
    {"POWER",         "power",          "Power",           56,  90,  30,  40, " 08"},
    {"INPUT",         "input",          "Input",          104, 133,  20,  30, " 0B"},
    {"TV/RAD",        "tv-radio",       "TV/Radio",       104, 133,  45,  54, " F0"},
    {"RATIO",         "ratio",          "Ratio",           10,  45,  47,  56, " 79"},
    {"Q.MENU",        "quick-menu",     "Quick menu",      14,  34,  80, 100, " 45"},
    {"MENU",          "menu",           "Menu",            65,  86,  77, 100, " 43"},
    {"GUIDE",         "guide",          "Guide",          110, 134,  77, 100, " AB"},
    {"up",            "up",             "Up",              43, 100, 117, 136, " 40", {Key_Up}, "Up arrow"},
    {"down",          "down",           "Down",            43, 100, 213, 233, " 41", {Key_Down}, "Down arrow"},
    {"left",          "left",           "Left",            11,  38, 147, 205, " 07", {Key_Left}, "Left arrow"},
    {"right",         "right",          "Right",          110, 135, 147, 205, " 06", {Key_Right}, "Right arrow"},
    {"OK",            "ok",             "OK",              50,  95, 155, 195, " 44", {Key_Return, Key_Enter}, "Enter"},
    {"RETURN",        "return",         "Return",          11,  38, 255, 280, " 28", {Key_Backspace}, "Backspace"},
    {"INFO",          "info",           "Info",            65,  88, 255, 280, " AA"},
    {"AV MODE",       "av-mode",        "AV mode",        110, 135, 255, 280, " 30"},
    {"VOL +",         "volume-up",      "Volume up",       16,  40, 302, 333, " 02", {Key_Plus, Key_VolumeUp}, "+"},
    {"VOL -",         "volume-down",    "Volume down",     16,  40, 350, 380, " 03", {Key_Minus, Key_VolumeDown}, "-"},
    {"P +",           "programme-up",   "Programme up",   104, 138, 304, 326, " 00", {Key_PageUp}, "Page Up"},
    {"P -",           "programme-down", "Programme down", 104, 138, 346, 376, " 01", {Key_PageDown}, "Page Down"},
    {"FAV",           "favourite",      "Favourite",       58,  86, 304, 327, " 1E"},
    {"MUTE",          "mute",           "Mute",            58,  86, 350, 375, " 09", {Key_VolumeMute}, "Mute key"},
    {"LIST",          "list",           "List",            16,  40, 526, 550, " 53"},
    {"Q.VIEW",        "quick-view",     "Quick view",     110, 137, 526, 550, " 1A"},
    {"red",           "red",            "Red",             14,  36, 585, 595, " 72", {Key_F1}, "F1"},
    {"green",         "green",          "Green",           47,  67, 585, 595, " 71", {Key_F2}, "F2"},
    {"yellow",        "yellow",         "Yellow",          80, 100, 585, 595, " 63", {Key_F3}, "F3"},
    {"blue",          "blue",           "Blue",           112, 135, 585, 595, " 61", {Key_F4}, "F4"},
    {"TEXT",          "text",           "Text",            13,  38, 610, 620, " 20"},
    {"T.OPT",         "t-option",       "Teletext option", 46,  70, 610, 620, " 21"},
    {"SUBTITLE",      "subtitle",       "Subtitle",        80, 100, 610, 620, " 39"},
    {"SIMPLINK",      "simplink",       "SimpLink",       112, 135, 610, 620, " 7E"},
}};
// clang-format on

const Key *findById(std::string_view id)
{
    // The comparison is by exact characters: "volume-up" finds the row with code " 02", while
    // "Volume-Up" and the label "Volume up" find nothing. Ids have to stay unique, since a second
    // row with the same id could never be reached.
    const auto it = std::find_if(kKeys.cbegin(), kKeys.cend(), [id](const Key &key) { return key.id == id; });
    return it == kKeys.cend() ? nullptr : &*it;
}

// Expects a bare Qt::Key value; one combined with modifier bits equals no entry. Digit keys and
// keys that are not in the table give null, so the caller has to test the result before using it.
const Key *findByKeyboard(int qtKey)
{
    // 0 marks an unused place in the keyboard column; a key event may carry it too (dead keys).
    if (qtKey == 0)
        return nullptr;
    // No keyboard key stands in two rows, so the row order does not affect the result. If one were
    // entered twice, the upper row would win.
    for (const Key &key : kKeys) {
        // Both places of a row count equally: Key_Return and Key_Enter, first and second in the OK
        // row, lead to the same key with code " 44".
        if (std::find(key.keyboard.cbegin(), key.keyboard.cend(), qtKey) != key.keyboard.cend())
            return &key;
    }
    return nullptr;
}

} // namespace KeyTable
