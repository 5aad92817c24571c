#pragma once

#include <QVector>

#include <functional>

class QImage;
namespace ppocrModel {
struct Model;
}
namespace ppocrNetwork {
class RunControl;
}
namespace ppocrText {
struct LineBox;
}

// A page whose detected lines stand is either set in columns (Chinese,
// Japanese) or a page of rows on its side. Read as columns, such a page
// comes apart: a 4K screen on its side gave boxes two lines wide joined
// across the detector's tiles (20-40 % CER). It is told here, from its
// detected boxes, before anything is recognised, so that a page on its side
// is read once, turned.
namespace ppocrPageTurn {

// Of the boxes' area, at least this share standing: the page may be on its side.
constexpr double standingShare = 0.5;

// The stood lines as rows, turned a quarter clockwise: the direction
// classifier's mean sureness that they are upside down (0 to 1). Long lines
// are judged on their first stretch. The caller holds the model's lock.
double upsideDownWhenLying(ppocrModel::Model& m, const QVector<QImage>& standingLines,
                           ppocrNetwork::RunControl& control);

// What turnOf() found: the turn, and how many lines the classifier judged.
struct Judged {
    int turn = 0;
    int classified = 0;
};

// turn 90 or 270 when the lines in `boxes` of `rgb` mostly stand because the
// page is on its side, 0 when they lie or are columns. Turned a quarter
// clockwise, the lines of a page turned anticlockwise read the right way
// up, which the classifier sees; columns and the lines of a page turned
// clockwise both read upside down so, and only the characters tell them
// apart: upright in a column, lying on a page on its side, as `upright`
// tells (ppocrReader::UprightTurn; none: columns). The caller holds the
// model's lock.
Judged turnOf(ppocrModel::Model& m, const QImage& rgb, const QVector<ppocrText::LineBox>& boxes,
              ppocrNetwork::RunControl& control, const std::function<int(const QImage&)>& upright);

} // namespace ppocrPageTurn
