#pragma once

#include "engines/lineList.h"

#include <QVector>

// How wide one character cell is in a reader's boxes, and whether the text is
// monospaced: in monospaced text a piece's width grows by the same step for
// each character, so widths fit cells × advance + margin closely, while
// proportional text strays by its letters. The fit is the median of the
// pairwise slopes (Theil-Sen), which a few misread lengths do not move.
// Measured on screen text, the median stray from it was 0.00 to 0.34 cells
// for code in five monospaced fonts but up to 0.94 where the recogniser lost
// or added spaces, and 0.34 to 6.5 for English in proportional fonts, down
// to 0.0 on a few pieces of equal lines. So the fit alone decides only on
// many pieces and closely; lines that look like code (translation::codeLike)
// are let through with more. Chinese fonts set every character in one wide
// cell whatever the font, so text mostly of wide characters never counts.
namespace charAdvance {

struct Measure {
    double advance = 0; // pixels per character cell; 0 when nothing can be told
    bool monospaced = false;
};

// Pieces of fewer cells tell too little.
constexpr int leastCells = 4;
// The fit alone: this many pieces, straying at most this many cells.
constexpr int fitPieces = 6;
constexpr double fitStray = 0.25;
// Code: this many pieces, straying at most this many cells.
constexpr int codePieces = 3;
constexpr double codeStray = 1.0;

// The advance of monospaced text is the median width per cell of pieces this
// long: the slope between pieces of a few lines' difference makes a lost
// space count for a whole step.
constexpr int longPiece = 10;

// The advance is then fitted to the pieces' left edges, which stand on
// whole cells, within this share of the first guess, in so many steps each way.
constexpr double alignReach = 0.15;
constexpr int alignSteps = 60;

// `code`: the lines the cells come from look like program code.
Measure of(const QVector<TextCell>& cells, bool code);

} // namespace charAdvance
