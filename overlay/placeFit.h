#pragma once

#include <QRect>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace overlay {

// The texts of several blocks, each fitted over its own place in the box:
// two columns translated as two columns, a table's rows over their rows.
// Each text takes the largest size up to its place's maximum at which it
// fits its place; one that does not fit even at the readable minimum may
// take the free room below its place (down to the next place or the box's
// foot) and then to its right. Places whose lines were alike high (the
// same font on the screen) end at the same size, the smallest of theirs.
struct PlacedFit {
    QRect rect; // where the text goes, in the box's coordinates
    int pixelSize = 0;
};

// `heightAt(texts, pixelSize, width)`: the texts' laid-out height.
using TextHeight = std::function<int(const QStringList& texts, int pixelSize, int width)>;

// Nothing when the places overlap, or a text does not fit its room at
// `readable`: then one box for the whole text reads better.
std::optional<QVector<PlacedFit>> fitPlaces(const QVector<QRect>& places,
                                            const QVector<QStringList>& texts,
                                            const QVector<int>& maximum,
                                            const QVector<int>& lineHeights, const QRect& box,
                                            int readable, const TextHeight& heightAt);

} // namespace overlay
