/*
 * Measures text in terminal cells by adding two for a code point in the East Asian ranges of
 * wide() and one for any other.
 */
#include "core/textColumns.h"

#include <QVector>

namespace textColumns {

bool wide(uint code) {
    return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0x303E) ||
           (code >= 0x3041 && code <= 0x33FF) || (code >= 0x3400 && code <= 0x4DBF) ||
           (code >= 0x4E00 && code <= 0x9FFF) || (code >= 0xA000 && code <= 0xA4CF) ||
           (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
           (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
           (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x20000 && code <= 0x3FFFD);
}

// "A中" takes 3. Counting code points keeps a surrogate pair from being counted twice.
int columns(const QString& text) {
    int total = 0;
    for (const uint code : text.toUcs4())
        total += wide(code) ? 2 : 1;
    return total;
}

} // namespace textColumns
