#pragma once

#include "overlay/paragraphText.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;

namespace overlay {

// The overlay's text in one or several places, each laid out on its own and
// drawn in its own ink, selected and copied as one text: positions count in
// the places' texts joined by line breaks, in reading order.
class PlacedText {
public:
    struct Part {
        LaidOutText text;
        QRect rect; // where it is drawn, in the window's coordinates
        QColor ink;
    };

    void add(Part part);
    void translate(const QPoint& delta);

    bool isEmpty() const { return m_text.isEmpty(); }
    QString text() const { return m_text; }
    const std::vector<Part>& parts() const { return m_parts; }
    // Whether `point` lies on one of the places.
    bool contains(const QPoint& point) const;
    // The position nearest to `point`, in the place under it or the nearest.
    int positionAt(const QPoint& point) const;
    // The word (or the run of other characters) around `position`.
    std::pair<int, int> wordAround(int position) const;
    // `alpha` dims every ink alike; the selection in its own colours. Only
    // what crosses `exposed` is drawn.
    void draw(QPainter& painter, int alpha, int selectionStart, int selectionEnd,
              const QColor& selectionGround, const QColor& selectionInk,
              const QRect& exposed) const;

private:
    std::vector<Part> m_parts;
    std::vector<int> m_starts; // of each part in m_text
    QString m_text;
};

} // namespace overlay
