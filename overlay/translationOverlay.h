#pragma once

#include "layout/textPlaces.h"
#include "overlay/placedText.h"

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <memory>

class QPushButton;

namespace screenSource {
class ScreenSource;
}
namespace popupWatch {
class Watch;
}

namespace overlay {

class OverlayBar;

// The translation drawn in place: a window over the screen region that was
// recognised, in the region's own background colour, with the text fitted
// into the region's box and a bar of buttons beside it. It shows the picture
// while the text is being read, the recognised text dimmed while it is being
// translated, then the translation, or the cause of a failure.
//
// A popup that holds neither pointer nor keyboard: the program beneath keeps
// its keys, and a click outside still reaches what it was aimed at. Esc, ×, a
// right click or a click outside close it unless it is pinned; it deletes
// itself. Its text can be selected and copied (Ctrl+C), and a drag on the bar
// or the box's edge moves it.
class TranslationOverlay : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY(TranslationOverlay)

public:
    enum class State { recognising, translating, translated, failed };

    // `region` in global logical pixels; `picture` what it showed.
    TranslationOverlay(const QRect& region, const QImage& picture);
    ~TranslationOverlay() override;

    // Places the window over the region and shows it (over a full screen,
    // once the picture of the screen beneath has come). Closes the other
    // overlays that are not pinned: only one closes on the next click.
    void present();
    // Closes every overlay that is not pinned (before a new capture).
    static void closeTransient();

    void setOriginal(const QStringList& paragraphs);
    // The recognised paragraphs with the places of their blocks in the
    // picture: each block's text (and then its translation) is drawn over
    // its own place, in that place's own background colour, over the
    // picture; one box holds all of it where the places overlap or a text
    // would not be readable in its place.
    void setOriginal(const textPlaces::Placed& placed);
    void setTranslation(const QStringList& paragraphs);
    void setFailure(const QString& cause);
    // Pinned, it stays above other windows until it is closed, whatever is
    // clicked elsewhere; unpinned again, the next click outside closes it.
    void setPinned(bool pinned);
    void pin() { setPinned(true); }
    void showOriginalText(bool original);

    State state() const { return m_state; }
    bool isPinned() const { return m_pinned; }
    bool showsOriginal() const { return m_showOriginal; }
    QStringList original() const { return m_original; }
    QStringList translation() const { return m_translation; }
    QString selectedText() const;
    QColor background() const { return m_background; }
    QColor textColour() const { return m_textColour; }
    // The text box in global logical pixels, and the size of its text.
    QRect boxGeometry() const;
    // Whether the overlay covers its whole screen (Wayland), over a picture
    // of that screen taken when it is presented.
    bool coversScreen() const { return m_fullScreen; }
    int fontPixelSize() const { return m_fit.pixelSize; }
    // Where the text is drawn, in global logical pixels: one rectangle in a
    // single box, one for each block drawn in its place.
    QVector<QRect> textGeometry() const;
    bool drawsInPlaces() const { return !m_fills.isEmpty(); }

signals:
    // Closed while the work was still running: the work is not wanted.
    void cancelRequested();
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void applyOriginal(const QStringList& paragraphs);
    void showOnScreen();
    void buildBar();
    void updateBar();
    QRect screenArea() const;
    void relayout();
    bool layOutPlaces(const QRect& area, const QStringList& text);
    void layOutBox(const QRect& area, const QStringList& text);
    QColor inkOfText() const;
    void moveBy(QPoint delta);
    void watchOutside(bool watch);
    void pressedSomewhere(const QPoint& global);
    bool holds(const QPoint& global) const;
    void copy(QPushButton* button, const QStringList& paragraphs);
    void copySelection();
    QStringList shownText() const;
    QRect busyMark() const;

    QRect m_region;
    QPoint m_moved; // by the user, from the region
    QImage m_picture;
    QImage m_backdrop; // the screen under a full-screen overlay
    std::unique_ptr<screenSource::ScreenSource> m_backdropSource;
    QColor m_background;
    QColor m_textColour;
    State m_state = State::recognising;
    QStringList m_original;
    QStringList m_translation;
    QString m_failure;
    bool m_pinned = false;
    bool m_showOriginal = false;
    bool m_fullScreen = false;      // the desktop places windows itself
    bool m_placedByDesktop = false; // pinned there: a small window it placed
    bool m_closesOnLeaving = false; // where clicks outside are not all seen
    bool m_wasActive = false;
    bool m_closing = false;
    int m_originalSize = 0; // the fitted size of the recognised text
    struct Fill {
        QRect rect; // local
        QColor ground;
    };
    // A block of the recognised text where it stood, relative to the region.
    struct Place {
        QRect rect;
        QVector<Fill> written; // the recognised text's own boxes, each in its ground
        QColor ground;
        QColor ink;
        int lines = 0;
        int originalSize = 0; // its recognised text's fitted size
        QVector<textPlaces::Piece> pieces;
    };
    QVector<Place> m_places;
    QVector<Fill> m_fills; // under the texts drawn in their places
    struct {
        int pixelSize = 0;
        int height = 0; // of the box
    } m_fit;
    PlacedText m_text; // in the window's coordinates
    int m_anchor = 0;  // the selection, as positions in m_text
    int m_cursor = 0;
    enum class Drag { none, selecting, moving } m_drag = Drag::none;
    QPoint m_dragFrom; // global
    QPoint m_origin;   // the window's top-left, global
    QRect m_box;       // local
    QRect m_barRect;
    OverlayBar* m_bar = nullptr;
    std::unique_ptr<popupWatch::Watch> m_watch;
    QTimer m_spin;
    int m_spinAngle = 0;
};

} // namespace overlay
