#include "engines/tesseractLines.h"

#include "engines/readingOrder.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <memory>

namespace tesseractLines {

namespace {

bool isHangul(QChar c) {
    return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7AF;
}

// Tesseract's words as pieces of lines: a line's words split where a gap of
// three quarters of a line's height parts them (a gutter between columns,
// a table's cells).
QVector<LineRecord> pieces(tesseract::TessBaseAPI& api) {
    QVector<LineRecord> out;
    const std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return out;
    QRect line;
    int lastRight = 0;
    it->Begin();
    do {
        const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        if (!text)
            continue;
        const QString word = QString::fromUtf8(text.get()).trimmed();
        int left = 0, top = 0, right = 0, bottom = 0;
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
            it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
            line = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
            lastRight = -1;
        }
        // A speck read as nothing is no word (it would lead the next with a space).
        if (word.isEmpty())
            continue;
        it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom);
        const QRect box(QPoint(left, top), QPoint(right - 1, bottom - 1));
        const double sure = std::clamp(double(it->Confidence(tesseract::RIL_WORD)) / 100, 0.0, 1.0);
        if (lastRight < 0 || 4 * (left - lastRight) >= 3 * line.height()) {
            out.append(LineRecord{word, box, sure * word.size()});
        } else {
            // Korean syllables come as words of their own, with no blank
            // between them where the text has no space.
            LineRecord& piece = out.last();
            const bool joined = it->BlanksBeforeWord() == 0 && !word.isEmpty() &&
                                isHangul(piece.words.back()) && isHangul(word.front());
            piece.words += joined ? word : u' ' + word;
            piece.box |= box;
            piece.confidence += sure * word.size();
        }
        lastRight = right;
    } while (it->Next(tesseract::RIL_WORD));
    return out;
}

} // namespace

QVector<LineRecord> textLines(tesseract::TessBaseAPI& api) {
    const QVector<LineRecord> found = pieces(api);
    QVector<QRect> boxes;
    for (const LineRecord& piece : found)
        boxes << piece.box;
    QVector<LineRecord> out;
    int blocks = 0;
    for (const readingOrder::Block& block : readingOrder::blocks(boxes)) {
        for (const QVector<int>& row : block.rows) {
            LineRecord line;
            double sureness = 0;
            int characters = 0; // the words' own, without the spaces between them
            for (const int i : row) {
                line.words +=
                    (line.words.isEmpty() ? QString() : QStringLiteral(" ")) + found[i].words;
                line.box |= found[i].box;
                line.cells.append({found[i].words, found[i].box});
                sureness += found[i].confidence;
                characters += int(std::count_if(found[i].words.begin(), found[i].words.end(),
                                                [](QChar c) { return !c.isSpace(); }));
            }
            line.confidence = characters == 0 ? 0 : sureness / characters;
            line.block = blocks;
            out << line;
        }
        ++blocks;
    }
    return out;
}

} // namespace tesseractLines
