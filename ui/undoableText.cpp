#include "ui/undoableText.h"

#include <QAction>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace undoableText {

void replace(QPlainTextEdit* area, const QString& text) {
    // setPlainText() would also clear the undo history.
    QTextCursor cursor(area->document());
    cursor.beginEditBlock();
    // Positions, not select(): moving by them inside the edit block lays
    // nothing out, and the old text is about to go.
    cursor.setPosition(0);
    cursor.setPosition(area->document()->characterCount() - 1, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    cursor.endEditBlock();
    area->moveCursor(QTextCursor::Start);
}

void allowUndo(QPlainTextEdit* readOnlyArea) {
    const auto add = [readOnlyArea](QKeySequence::StandardKey key, void (QTextDocument::*step)()) {
        auto* action = new QAction(readOnlyArea);
        action->setShortcut(key);
        // Fires only while this area has the focus, so several areas can share the same keys.
        action->setShortcutContext(Qt::WidgetShortcut);
        QObject::connect(action, &QAction::triggered, readOnlyArea,
                         [readOnlyArea, step] { (readOnlyArea->document()->*step)(); });
        readOnlyArea->addAction(action);
    };
    add(QKeySequence::Undo, &QTextDocument::undo);
    add(QKeySequence::Redo, &QTextDocument::redo);
}

} // namespace undoableText
