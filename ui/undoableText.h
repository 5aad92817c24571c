#pragma once

class QPlainTextEdit;
class QString;

// Text the program puts into the user's text areas: one edit the user can take
// back with Ctrl+Z, so nothing typed or recognised before is lost to it.
namespace undoableText {

// Replaces the whole text of `area` as one undoable edit.
void replace(QPlainTextEdit* area, const QString& text);

// Ctrl+Z and Ctrl+Shift+Z for an area the user cannot type in, which
// otherwise ignores them.
void allowUndo(QPlainTextEdit* readOnlyArea);

} // namespace undoableText
