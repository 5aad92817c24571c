/*
 * Gives each text a rectangle and a font size inside a shared box, or returns nothing as soon as
 * one check or one text fails. The input places are checked first; then each text takes the first
 * of its candidate rooms that holds it at the readable size and is fitted to that room's height.
 * Last, the chosen rooms are tested against one another and the sizes levelled.
 */
#include "overlay/placeFit.h"

#include "overlay/fontFit.h"

#include <algorithm>

namespace overlay {

namespace {

constexpr int gap = 2; // between a grown place and the next one

// Both ends count, since QRect's right() and bottom() are the last pixels inside: spans 0 to 9 and
// 9 to 20 overlap.
bool across(int a0, int a1, int b0, int b1) {
    return std::min(a1, b1) >= std::max(a0, b0);
}

// The room place `i` may grow into: down to the next place under it, then
// right to the next place beside that height.
QVector<QRect> roomsOf(const QVector<QRect>& places, int i, const QRect& box) {
    const QRect own = places[i];
    // A place whose top is 50 stops the growth at 47, leaving rows 48 and 49 free.
    int bottom = box.bottom();
    for (int j = 0; j < places.size(); ++j)
        if (j != i && places[j].top() > own.bottom() &&
            across(own.left(), own.right(), places[j].left(), places[j].right()))
            bottom = std::min(bottom, places[j].top() - 1 - gap);
    int right = box.right();
    for (int j = 0; j < places.size(); ++j)
        if (j != i && places[j].left() > own.right() &&
            across(own.top(), bottom, places[j].top(), places[j].bottom()))
            right = std::min(right, places[j].left() - 1 - gap);
    QRect down = own;
    // A neighbour closer than the gap puts the limit above the place's own foot; the room still
    // never gets smaller than the place.
    down.setBottom(std::max(own.bottom(), bottom));
    QRect wide = down;
    wide.setRight(std::max(own.right(), right));
    return {own, down, wide};
}

} // namespace

std::optional<QVector<PlacedFit>> fitPlaces(const QVector<QRect>& places,
                                            const QVector<QStringList>& texts,
                                            const QVector<int>& maximum,
                                            const QVector<int>& lineHeights, const QRect& box,
                                            int readable, const TextHeight& heightAt) {
    const int count = int(places.size());
    if (count == 0 || texts.size() != count || maximum.size() != count ||
        lineHeights.size() != count)
        return std::nullopt;
    for (int i = 0; i < count; ++i) {
        if (places[i].isEmpty() || !box.contains(places[i]))
            return std::nullopt;
        for (int j = i + 1; j < count; ++j)
            if (places[i].intersects(places[j]))
                return std::nullopt;
    }
    QVector<PlacedFit> fitted(count);
    for (int i = 0; i < count; ++i) {
        bool fits = false;
        for (const QRect& room : roomsOf(places, i, box)) {
            const auto height = [&](int size) { return heightAt(texts[i], size, room.width()); };
            if (height(readable) > room.height())
                continue;
            // A maximum below the readable size is raised to it, so the range is never inverted.
            fitted[i] = {
                room,
                fitFont(height, room.height(), readable, std::max(readable, maximum[i])).pixelSize};
            fits = true;
            break;
        }
        if (!fits)
            return std::nullopt;
    }
    // Grown rooms may meet where two places grew toward each other.
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (fitted[i].rect.intersects(fitted[j].rect))
                return std::nullopt;
    // Alike places end alike: a smaller size always still fits.
    QVector<int> sizes(count);
    // For a line height of 24 the tolerance is 3, so 21 to 27 count as alike. Reading from fitted
    // and writing to sizes keeps a small size from spreading through a chain of places.
    for (int i = 0; i < count; ++i) {
        sizes[i] = fitted[i].pixelSize;
        for (int j = 0; j < count; ++j)
            if (std::abs(lineHeights[j] - lineHeights[i]) <= std::max(1, lineHeights[i] / 8))
                sizes[i] = std::min(sizes[i], fitted[j].pixelSize);
    }
    for (int i = 0; i < count; ++i)
        fitted[i].pixelSize = sizes[i];
    return fitted;
}

} // namespace overlay
