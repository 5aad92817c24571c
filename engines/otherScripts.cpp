#include "engines/otherScripts.h"

#include "engines/greyInk.h"
#include "engines/lineScript.h"
#include "engines/tesseractReader.h"

#include <QImage>
#include <QStringList>

namespace otherScripts {

namespace {

using lineScript::Script;

// PP-OCR reads Hangul as scattered Han characters it is unsure of. Tesseract
// reads a line of its own script at 0.7 and more (0.5 with Latin words among
// it), Chinese taken for Korean at 0.1-0.3 and the specks between words that
// PP-OCR found no text in as kana at 0.6 or less.
constexpr float sureHan = 0.9f;
constexpr double sureReading = 0.4;
constexpr double sureUnread = 0.65;

// The extent of what is drawn on a line's picture: the detector's box is
// grown by a share of the line that varies with the way it was found. Along
// the line (its longer side) a blank run wider than half the line's height
// counts as a word space: a letter-spaced heading ("完 整 文 档") or a
// justified line holds no more text than its characters, and read whole by
// PP-OCR it must not look like a line whose characters were lost.
QSize inkSize(const QImage& line) {
    const QImage grey = line.convertToFormat(QImage::Format_Grayscale8);
    const int background = greyInk::background(grey);
    const bool across = grey.height() > grey.width(); // a column: along y
    QVector<bool> inked(across ? grey.height() : grey.width(), false);
    QRect ink;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        int left = -1;
        int right = -1;
        for (int x = 0; x < grey.width(); ++x)
            if (greyInk::isInk(row[x], background)) {
                left = left < 0 ? x : left;
                right = x;
                inked[across ? y : x] = true;
            }
        if (left >= 0)
            ink |= QRect(left, y, right - left + 1, 1);
    }
    if (ink.isEmpty())
        return ink.size();
    const int height = across ? ink.width() : ink.height();
    const int first = across ? ink.top() : ink.left();
    const int last = across ? ink.bottom() : ink.right();
    int along = 0;
    int blank = 0;
    for (int i = first; i <= last; ++i) {
        if (!inked[i]) {
            ++blank;
            continue;
        }
        along += 1 + (2 * blank > height ? height / 3 : blank);
        blank = 0;
    }
    return across ? QSize(ink.width(), along) : QSize(along, ink.height());
}

// The scripts a line may be in, the likeliest first. Japanese and Korean are
// told apart by what little PP-OCR read: the other one is tried too when the
// first reading lacks its letters. A box it read nothing of is tried as Korean
// first (Hangul leaves nothing it knows), then as Japanese (lines of kana
// alone); a column as Japanese only, the one of them set in columns.
QVector<Script> candidates(const QImage& picture, const ppocrText::Line& line) {
    if (line.unread)
        return line.vertical ? QVector<Script>{Script::japanese}
                             : QVector<Script>{Script::korean, Script::japanese};
    const QSize ink = inkSize(picture.copy(line.box));
    const QSize along = line.vertical ? ink.transposed() : ink;
    const Script script = lineScript::guess(line.text, along, line.confidence);
    // Korean never reads as sure Han characters.
    const bool sure = line.confidence >= sureHan;
    switch (script) {
    case Script::japanese:
        return line.vertical || sure ? QVector<Script>{script}
                                     : QVector<Script>{script, Script::korean};
    case Script::korean: // lost characters of a column are kana
        return line.vertical ? QVector<Script>{Script::japanese}
                             : QVector<Script>{script, Script::japanese};
    case Script::cyrillic:
        return line.vertical ? QVector<Script>{} : QVector<Script>{script};
    case Script::hanOrLatin:
        break;
    }
    return {};
}

// The packages the reader of `script` lacks for a line (vertical or not).
QStringList missingFor(Script script, bool vertical) {
    const ids::Language language = lineScript::languageOf(script);
    return vertical ? tesseractReader::missingColumnPackages(language)
                    : tesseractReader::missingPackages(language);
}

} // namespace

QString reread(const QImage& picture, ids::Language language, QVector<ppocrText::Line>& lines) {
    QStringList guessed;    // scripts of lines kept as PP-OCR read them
    QStringList unreadable; // scripts tried on boxes left unread
    QStringList packages;
    for (ppocrText::Line& line : lines) {
        const QVector<Script> scripts = candidates(picture, line);
        if (scripts.isEmpty())
            continue;
        // Tesseract wants some background around a line's ink; the vertical
        // model wants the column as the detector found it.
        const int margin = line.vertical ? 0 : line.box.height() / 3;
        const QImage crop =
            picture.copy(line.box.adjusted(-margin, -margin, margin, margin) & picture.rect());
        QStringList lacking;
        QStringList names;
        bool done = false;
        for (const Script script : scripts) {
            const QStringList missing = missingFor(script, line.vertical);
            if (!missing.isEmpty()) {
                lacking << missing;
                names << ids::nameOf(lineScript::languageOf(script));
                continue;
            }
            const ids::Language as = lineScript::languageOf(script);
            const LineList read = line.vertical ? tesseractReader::readColumns(crop, as)
                                                : tesseractReader::ocrOffline(crop, as);
            QStringList words;
            double confidence = 0;
            for (const LineRecord& piece : read) {
                words << piece.words;
                confidence += piece.confidence / read.size();
            }
            const QString text = tesseractReader::joinChinese(words.join(u' '));
            if (confidence >= (line.unread ? sureUnread : sureReading) &&
                lineScript::holds(text, script)) {
                line.text = text;
                line.confidence = float(confidence);
                line.unread = false;
                done = true;
                break;
            }
        }
        // Nothing to tell when the data was there: the box held no such text.
        if (done || lacking.isEmpty())
            continue;
        (line.unread ? unreadable : guessed) << names.join(QStringLiteral("或"));
        for (const QString& package : lacking)
            if (!packages.contains(package))
                packages << package;
    }
    if (packages.isEmpty())
        return QString();
    guessed.removeDuplicates();
    unreadable.removeDuplicates();
    const QString install =
        QStringLiteral("请安装 %1%2").arg(packages.join(u' '), tesseractReader::dataFolderNote());
    if (!guessed.isEmpty())
        return QStringLiteral("有的行像是%1，只按%2识别了：%3")
            .arg(guessed.join(QStringLiteral("、")), ids::nameOf(language), install);
    return QStringLiteral("有的行没能识别，可能是%1：%2")
        .arg(unreadable.join(QStringLiteral("、")), install);
}

} // namespace otherScripts
