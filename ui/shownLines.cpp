/*
 * shown() sets the baseline text that layOut() checks the area and the clipboard against, and each
 * replacement moves it on.
 */
#include "ui/shownLines.h"

#include "layout/layoutText.h"
#include "ui/undoableText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>

ShownLines::ShownLines(QPlainTextEdit* area, QObject* parent)
    : QObject(parent)
    , m_area(area) {}

void ShownLines::shown(const LineList& lines, const QString& text) {
    m_lines = lines;
    m_text = text;
}

void ShownLines::layOut(ids::Layout layout) {
    if (m_text.isEmpty() || m_area->toPlainText() != m_text)
        return;
    const QString text = layoutText::text(m_lines, layout);
    if (text == m_text)
        return;
    undoableText::replace(m_area, text);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->text() == m_text)
        clipboard->setText(text);
    // Set last, as the clipboard check needs the old text; left stale, it would make the next
    // layOut() return early.
    m_text = text;
}
