#pragma once

#include <QTextOption>

class QPlainTextEdit;
class QString;

// Text areas that stay quick with very long words: a text holding a run
// with nowhere to break (see core/unbrokenRuns.h) wraps anywhere, every
// other text keeps its words whole.
namespace longLines {

// WrapAnywhere for a text with a long unbroken run, else
// WrapAtWordBoundaryOrAnywhere.
QTextOption::WrapMode wrapFor(const QString& text);

// Keeps `area` wrapping as wrapFor() says for what it holds, whatever
// changes it (a paste, an undo, the program's own text): the wrap is chosen
// before Qt lays the changed text out.
void keepWrapped(QPlainTextEdit* area);

// Sets the whole text, wrapped as wrapFor() says (setPlainText() lays the
// text out before a change is announced).
void setText(QPlainTextEdit* area, const QString& text);

} // namespace longLines
