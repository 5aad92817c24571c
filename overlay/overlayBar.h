#pragma once

#include <QWidget>

class QPushButton;

namespace overlay {

// The overlay's row of buttons, on a dark ground that reads over any page.
// Each button is as wide as its longest label, so the row never shifts when
// a label changes (复制译文 → 已复制, 原文 ↔ 译文). Presses on the row between
// the buttons are left to the overlay, which moves itself with them.
class OverlayBar : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY(OverlayBar)

public:
    explicit OverlayBar(QWidget* parent);

    QPushButton* copyTranslation() const { return m_copyTranslation; }
    QPushButton* copyOriginal() const { return m_copyOriginal; }
    QPushButton* toggle() const { return m_toggle; }
    QPushButton* pin() const { return m_pin; }
    QPushButton* closer() const { return m_close; }

    void showState(bool translated, bool hasOriginal, bool showsOriginal, bool pinned);
    // "已复制" on the button for a moment.
    void flashCopied(QPushButton* button);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* m_copyTranslation = nullptr;
    QPushButton* m_copyOriginal = nullptr;
    QPushButton* m_toggle = nullptr;
    QPushButton* m_pin = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace overlay
