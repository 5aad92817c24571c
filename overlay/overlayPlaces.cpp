// The overlay's text drawn block by block over the places the blocks held
// in the picture, each in its own background colour.
#include "overlay/backgroundColour.h"
#include "overlay/fontFit.h"
#include "overlay/placeFit.h"
#include "overlay/translationOverlay.h"

#include <algorithm>
#include <cmath>

namespace overlay {

namespace {

constexpr int cover = 1; // the ground reaches this far past a box: the old ink's edges

} // namespace

void TranslationOverlay::setOriginal(const textPlaces::Placed& placed) {
    m_places.clear();
    const double ratio = m_region.width() > 0 ? double(m_picture.width()) / m_region.width() : 1.0;
    const QRect whole(QPoint(0, 0), m_region.size());
    bool everyBox = true;
    for (const textPlaces::Place& given : placed.places) {
        if (given.box.isNull()) {
            everyBox = false;
            break;
        }
        Place place;
        const auto logical = [&](const QRect& box) {
            return QRectF(box.x() / ratio, box.y() / ratio, box.width() / ratio,
                          box.height() / ratio)
                       .toAlignedRect() &
                   whole;
        };
        place.rect = logical(given.box);
        for (const QRect& ink : given.ink)
            place.written << Fill{logical(ink), sampleBackground(m_picture.copy(ink))};
        place.ground = sampleBackground(m_picture.copy(given.box));
        place.ink = textColourOn(place.ground);
        place.lines = std::max(1, given.lines);
        place.pieces = given.pieces;
        m_places << place;
    }
    if (!everyBox || m_picture.isNull())
        m_places.clear();
    applyOriginal(placed.paragraphs);
}

bool TranslationOverlay::layOutPlaces(const QRect& area, const QStringList& text) {
    if (m_places.isEmpty() || (m_state != State::translating && m_state != State::translated) ||
        text.size() != m_original.size())
        return false;
    const bool original = m_state == State::translating || m_showOriginal;
    QVector<QRect> rects;
    QVector<QStringList> texts;
    QVector<int> maximum;
    QVector<int> lineHeights;
    for (const Place& place : m_places) {
        QStringList pieces;
        for (const textPlaces::Piece& piece : place.pieces)
            if (piece.paragraph < text.size())
                if (const QString shown = textPlaces::pieceOf(text[piece.paragraph], piece);
                    !shown.isEmpty())
                    pieces << shown;
        rects << place.rect;
        texts << pieces;
        lineHeights << place.rect.height() / place.lines;
        // A translation never larger than the text it replaces.
        const int own = place.originalSize > 0 ? place.originalSize : lineHeights.last();
        maximum << (original ? largestSize : own);
    }
    const auto heightAt = [](const QStringList& texts, int size, int width) {
        return texts.isEmpty() ? 0 : paragraphsHeight(texts, overlayFont(size), width);
    };
    const auto fitted = fitPlaces(rects, texts, maximum, lineHeights,
                                  QRect(QPoint(0, 0), area.size()), readableSize, heightAt);
    if (!fitted)
        return false;
    int smallest = largestSize;
    for (int i = 0; i < m_places.size(); ++i) {
        const PlacedFit& fit = (*fitted)[i];
        if (m_state == State::translating)
            m_places[i].originalSize = fit.pixelSize;
        QRect rect = fit.rect;
        int height = 0;
        int width = 0;
        if (!texts[i].isEmpty()) {
            LaidOutText laid(texts[i], overlayFont(fit.pixelSize), rect.width());
            height = laid.height();
            width = laid.width();
            // A line's text in the middle of its line, as it stood.
            if (m_places[i].lines == 1 && height < m_places[i].rect.height())
                rect.setTop(rect.top() + (m_places[i].rect.height() - height) / 2);
            m_text.add({std::move(laid), rect, m_places[i].ink});
            smallest = std::min(smallest, fit.pixelSize);
        }
        // The ground covers what was written there, and the new text where
        // it goes past that place: a row's fields and the rules between its
        // cells stay.
        const QRect box(QPoint(0, 0), area.size());
        for (const Fill& written : m_places[i].written)
            m_fills << Fill{written.rect.adjusted(-cover, -cover, cover, cover) & box,
                            written.ground};
        const QRect drawn(rect.topLeft(),
                          QSize(std::min(rect.width(), width), std::min(rect.height(), height)));
        if (height > 0 && !m_places[i].rect.contains(drawn))
            m_fills << Fill{drawn.adjusted(-cover, -cover, cover, cover) & box, m_places[i].ground};
    }
    m_fit = {smallest, area.height()};
    return true;
}

} // namespace overlay
