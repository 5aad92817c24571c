#pragma once

#include <QString>

// How far a reader's text is from the truth, for the screen-text bench.
namespace textScore {

// The text as compared: compatibility forms folded (full-width and half-width
// alike, Chinese punctuation with a Latin twin as that twin), each line's
// white space collapsed to one space, and lines joined with a space, except
// between two CJK characters, where a line break is no word boundary.
QString comparable(const QString& text);

struct Score {
    int characterErrors = 0; // edit distance with all white space removed
    int characters = 0;
    // Edit distance over the words split on white space, each CJK character a
    // word of its own; spaces beside a CJK character are style, not boundaries.
    int wordErrors = 0;
    int words = 0;
    int glued = 0; // the truth's spaces whose neighbours came out side by side
    // Spaces read between two characters the truth has side by side, and
    // between two CJK characters.
    int split = 0;
    Score& operator+=(const Score& other);
};

Score score(const QString& read, const QString& truth);

// A table's cells as read: rows on line breaks, cells on tabs.
struct Cells {
    int exact = 0; // the truth's cells read exactly, at their row and column
    int cells = 0; // the truth's cells
    Cells& operator+=(const Cells& other);
};

// Rows are matched in order so that a row lost or added costs only its own
// cells; each cell is compared with the one at its column, both folded as in
// comparable() and spaces beside CJK characters ignored.
Cells cells(const QString& read, const QString& truth);

// Code lines read with their indentation.
struct Indents {
    int right = 0; // the truth's lines read with as many leading spaces (a tab to the next 4)
    int lines = 0; // the truth's non-blank lines
    Indents& operator+=(const Indents& other);
};

// Lines are matched in order with lines read that have at least half of their
// characters right, so misreadings inside a line cost nothing here. Both
// sides count from their least indented line: a region shows no indentation
// common to all its lines.
Indents indentation(const QString& read, const QString& truth);

} // namespace textScore
