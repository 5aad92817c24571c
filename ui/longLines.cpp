#include "ui/longLines.h"

#include "core/unbrokenRuns.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

namespace longLines {

namespace {

// The text of the blocks from the one holding `from` to the one holding `to`.
QString blocksAround(const QTextDocument& document, int from, int to) {
    QString text;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to;
         block = block.next())
        text += block.text() + QLatin1Char('\n');
    return text;
}

} // namespace

QTextOption::WrapMode wrapFor(const QString& text) {
    return unbrokenRuns::hasLong(text) ? QTextOption::WrapAnywhere
                                       : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

void keepWrapped(QPlainTextEdit* area) {
    // contentsChange comes before the layout of the change.
    QObject::connect(
        area->document(), &QTextDocument::contentsChange, area,
        [area](int from, int removed, int added) {
            const QTextDocument& document = *area->document();
            const bool anywhere = area->wordWrapMode() == QTextOption::WrapAnywhere;
            bool longRun = false;
            if (anywhere && removed > 0) // the long run may be gone
                longRun = unbrokenRuns::hasLong(document.toPlainText());
            else
                longRun =
                    anywhere || unbrokenRuns::hasLong(blocksAround(document, from, from + added));
            if (longRun != anywhere)
                area->setWordWrapMode(longRun ? QTextOption::WrapAnywhere
                                              : QTextOption::WrapAtWordBoundaryOrAnywhere);
        });
}

void setText(QPlainTextEdit* area, const QString& text) {
    const QTextOption::WrapMode mode = wrapFor(text);
    // Never the old text laid out again the slow way: anywhere before, words after.
    if (mode == QTextOption::WrapAnywhere)
        area->setWordWrapMode(mode);
    area->setPlainText(text);
    area->setWordWrapMode(mode);
}

} // namespace longLines
