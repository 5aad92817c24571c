#include "overlay/fontFit.h"

#include <algorithm>

namespace overlay {

FontFit fitFont(const std::function<int(int)>& heightAt, int boxHeight, int minimum, int maximum) {
    maximum = std::max(minimum, maximum);
    const int atMinimum = heightAt(minimum);
    if (atMinimum > boxHeight)
        return {minimum, std::max(boxHeight, atMinimum)};
    // Binary search for the largest size that fits: a handful of layouts.
    int fits = minimum;
    int overflows = maximum + 1;
    while (overflows - fits > 1) {
        const int middle = fits + (overflows - fits) / 2;
        if (heightAt(middle) <= boxHeight)
            fits = middle;
        else
            overflows = middle;
    }
    return {fits, boxHeight};
}

} // namespace overlay
