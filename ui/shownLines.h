#pragma once

#include "engines/lineList.h"
#include "identifiers/layout.h"

#include <QObject>
#include <QString>

class QPlainTextEdit;

// The last recognition's lines behind the text they were shown as, so that a
// new 排版 lays them out again in the text area, as long as the user has not
// edited that text since: an edited text stays as the user left it. The new
// text replaces the old as one edit (Ctrl+Z brings the old layout back), and
// goes to the clipboard too where the clipboard still holds the old one.
class ShownLines : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(ShownLines)

public:
    explicit ShownLines(QPlainTextEdit* area, QObject* parent = nullptr);

    // `text` is what the area was given for `lines`.
    void shown(const LineList& lines, const QString& text);
    void layOut(ids::Layout layout);

private:
    QPlainTextEdit* m_area;
    LineList m_lines;
    QString m_text; // as shown; empty when nothing is to be laid out again
};
