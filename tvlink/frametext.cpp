/*
 * Checks a frame's text by size, then byte by byte.
 */
#include "tvlink/frametext.h"

#include <algorithm>

namespace FrameText {

bool isValid(const QByteArray &text)
{
    // Bytes from 0x80 up fail whether char is signed or not.
    return !text.isEmpty() && text.size() <= kMaxLength
           && std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

} // namespace FrameText
