#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QPushButton;

namespace overlay {

// The translation drawn in place: a window over the screen region that was
// recognised, in the region's own background colour, with the text fitted
// into the region's box and a bar of buttons beside it. It shows the picture
// while the text is being read, the recognised text dimmed while it is being
// translated, then the translation, or the cause of a failure. It closes on
// Esc, a right click or a click outside, unless pinned, and deletes itself.
class TranslationOverlay : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY(TranslationOverlay)

public:
    enum class State { recognising, translating, translated, failed };

    // `region` in global logical pixels; `picture` what it showed.
    TranslationOverlay(const QRect& region, const QImage& picture);
    ~TranslationOverlay() override;

    // Places the window over the region and shows it. Closes the other
    // overlays that are not pinned: only one holds the pointer at a time.
    void present();
    // Closes every overlay that is not pinned (before a new capture).
    static void closeTransient();

    void setOriginal(const QStringList& paragraphs);
    void setTranslation(const QStringList& paragraphs);
    void setFailure(const QString& cause);
    // Keeps the overlay above other windows, without holding the pointer or
    // the keyboard, until it is closed.
    void pin();
    void showOriginalText(bool original);

    State state() const { return m_state; }
    bool isPinned() const { return m_pinned; }
    bool showsOriginal() const { return m_showOriginal; }
    QStringList original() const { return m_original; }
    QStringList translation() const { return m_translation; }
    QColor background() const { return m_background; }
    QColor textColour() const { return m_textColour; }
    // The text box in global logical pixels, and the size of its text.
    QRect boxGeometry() const;
    // Whether the overlay covers its whole screen (Wayland), over a picture
    // of that screen taken when it is presented.
    bool coversScreen() const { return m_fullScreen; }
    int fontPixelSize() const { return m_fit.pixelSize; }

signals:
    // Closed while the work was still running: the work is not wanted.
    void cancelRequested();
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildBar();
    void updateBar();
    void relayout();
    void takeInput();
    void releaseInput();
    void copy(QPushButton* button, const QStringList& paragraphs);
    QStringList shownText() const;
    QRect busyMark() const;

    QRect m_region;
    QImage m_picture;
    QImage m_backdrop; // the screen under a full-screen overlay
    QColor m_background;
    QColor m_textColour;
    State m_state = State::recognising;
    QStringList m_original;
    QStringList m_translation;
    QString m_failure;
    bool m_pinned = false;
    bool m_showOriginal = false;
    bool m_fullScreen = false; // the desktop places windows itself
    bool m_closing = false;
    int m_originalSize = 0; // the fitted size of the recognised text
    struct {
        int pixelSize = 0;
        int height = 0;     // of the box
        int textHeight = 0; // of the text laid out in it
    } m_fit;
    QPoint m_origin; // the window's top-left, global
    QRect m_box;     // local
    QRect m_barRect;
    QWidget* m_bar = nullptr;
    QPushButton* m_copyTranslation = nullptr;
    QPushButton* m_copyOriginal = nullptr;
    QPushButton* m_toggle = nullptr;
    QPushButton* m_pin = nullptr;
    QTimer m_spin;
    int m_spinAngle = 0;
    QTimer m_grabRetry;
    int m_grabAttempts = 0;
};

} // namespace overlay
