/*
 * Merges two lists of lines by how far their boxes overlap; the words themselves are not compared.
 */
#include "batch/ownText.h"

#include <algorithm>
#include <vector>

namespace ownText {

namespace {

qint64 area(const QRect& r) {
    return qint64(r.width()) * r.height();
}

// The boxes overlap by at least half of the smaller.
bool mostlyShared(const QRect& a, const QRect& b) {
    const QRect both = a & b;
    // Measured against the smaller box, so a short line inside a long one matches: of a 30 × 20
    // box, 600 pixels, 300 must be shared.
    return !both.isEmpty() && 2 * area(both) >= std::min(area(a), area(b));
}

} // namespace

bool heldBy(const QRect& box, const LineList& lines) {
    return std::any_of(lines.cbegin(), lines.cend(),
                       [&](const LineRecord& line) { return mostlyShared(box, line.box); });
}

LineList merged(const LineList& read, const LineList& own) {
    LineList out;
    std::vector<bool> given(size_t(own.size()), false);
    for (const LineRecord& line : read) {
        bool held = false;
        for (int i = 0; i < own.size(); ++i) {
            if (!mostlyShared(line.box, own[i].box))
                continue;
            // A reading that meets own lines is dropped even when an earlier reading already
            // brought them in, so no own line appears twice.
            held = true;
            if (!given[size_t(i)])
                out.append(own[i]);
            given[size_t(i)] = true;
        }
        if (!held)
            out.append(line);
    }
    for (int i = 0; i < own.size(); ++i)
        if (!given[size_t(i)] && !own[i].words.trimmed().isEmpty())
            out.append(own[i]);
    return out;
}

} // namespace ownText
