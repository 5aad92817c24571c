#pragma once

#include <functional>

namespace overlay {

// The overlay's text sizes, logical pixels: below the readable one a box
// grows rather than its text shrinks.
constexpr int readableSize = 12;
constexpr int largestSize = 72;

// The font size that fills a box of a fixed width: the largest size, between
// a readable minimum and a maximum, at which the text's height stays within
// the box. When even the minimum overflows, the text keeps the minimum and
// the box grows downward to hold it.
struct FontFit {
    int pixelSize = 0;
    int height = 0; // the box's height afterwards: at least the given one
};

// `heightAt(pixelSize)` is the text's laid-out height at that size, which
// must not shrink as the size grows (wrapping in a fixed width keeps that).
FontFit fitFont(const std::function<int(int pixelSize)>& heightAt, int boxHeight, int minimum,
                int maximum);

} // namespace overlay
