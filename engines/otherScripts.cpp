#include "engines/otherScripts.h"

#include "engines/greyInk.h"
#include "engines/lineScript.h"
#include "engines/readerPicture.h"
#include "engines/tesseractReader.h"

#include <QImage>
#include <QPainter>
#include <QStringList>

#include <algorithm>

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
// Russian read with Russian's data against English read with it: Russian
// lines at 0.6-0.97, English ones at 0.7 and less, and the English data
// reads Russian lines 0.3 and more below Russian's. A line that only may be
// Cyrillic needs both.
constexpr double sureCyrillic = 0.6;
constexpr double cyrillicLead = 0.2;
// Away from lines plainly Cyrillic, a Latin line must read this much less
// surely still to be tried as Russian: English screen text rarely does.
constexpr float unsureLatinLead = 0.06f;
// A page this much Japanese (by the width of its lines) is read as a whole
// with Japanese's data: Tesseract reads a line better among its neighbours
// than cut out, and finds the kana of lines PP-OCR read as kanji look-alikes.
constexpr double japanesePage = 0.5;
// Tesseract's Chinese and English data reads kana, Hangul and Cyrillic lines
// at 0.5 and less, Chinese and English ones at 0.7 and more.
constexpr double unsureRow = 0.6;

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

// The scripts a line may be in, the likeliest first, and whether it only may
// be in them (the reading must then show it plainly).
struct Candidates {
    QVector<Script> scripts;
    bool doubtful = false;
};

// Japanese and Korean are told apart by what little PP-OCR read: the other
// one is tried too when the first reading lacks its letters. A box it read
// nothing of is tried as Korean first (Hangul leaves nothing it knows), then
// as Japanese (lines of kana alone); a column as Japanese only, the one of
// them set in columns.
Candidates candidates(const QImage& picture, const ppocrText::Line& line, bool japaneseAround,
                      bool cyrillicAround) {
    if (line.unread)
        return {line.vertical ? QVector<Script>{Script::japanese}
                              : QVector<Script>{Script::korean, Script::japanese}};
    const QSize ink = inkSize(picture.copy(line.box));
    const QSize along = line.vertical ? ink.transposed() : ink;
    const Script script = lineScript::guess(line.text, along, line.confidence);
    // Korean never reads as sure Han characters.
    const bool sure = line.confidence >= sureHan;
    switch (script) {
    case Script::japanese:
        return {line.vertical || sure ? QVector<Script>{script}
                                      : QVector<Script>{script, Script::korean}};
    case Script::korean: // lost characters of a column are kana
        return {line.vertical ? QVector<Script>{Script::japanese}
                              : QVector<Script>{script, Script::japanese}};
    case Script::cyrillic:
        return {line.vertical ? QVector<Script>{} : QVector<Script>{script}};
    case Script::hanOrLatin:
        break;
    }
    if (line.vertical)
        return {};
    // Latin read quite unsurely, or beside lines plainly Cyrillic.
    if (lineScript::mayBeCyrillic(line.text, cyrillicAround ? line.confidence
                                                            : line.confidence + unsureLatinLead))
        return {{Script::cyrillic}, true};
    if (japaneseAround && lineScript::mayBeJapanese(line.text))
        return {{Script::japanese}, true};
    return {};
}

// The packages the reader of `script` lacks for a line (vertical or not).
QStringList missingFor(Script script, bool vertical) {
    const ids::Language language = lineScript::languageOf(script);
    return vertical ? tesseractReader::missingColumnPackages(language)
                    : tesseractReader::missingPackages(language);
}

// Tesseract's reading of a crop: its lines' text and their mean confidence.
struct Reading {
    QString text;
    double confidence = 0;
};

// The crop holds the line with a margin, which may take in the edges of the
// lines above and below: only what Tesseract found across the middle of
// `line` (the line's place in the crop; null for all) is the line's.
Reading readAs(const QImage& crop, ids::Language language, bool vertical,
               const QRect& line = QRect()) {
    LineList read = vertical ? tesseractReader::readColumns(crop, language)
                             : tesseractReader::ocrOffline(crop, language);
    if (!line.isNull())
        read.erase(std::remove_if(read.begin(), read.end(),
                                  [&line](const LineRecord& piece) {
                                      const int middle = piece.box.center().y();
                                      return middle < line.top() || middle > line.bottom();
                                  }),
                   read.end());
    QStringList words;
    Reading reading;
    for (const LineRecord& piece : read) {
        words << piece.words;
        reading.confidence += piece.confidence / read.size();
    }
    reading.text = tesseractReader::joinChinese(words.join(u' '));
    return reading;
}

// Whether a line read as Russian is Russian: English's data reads English
// letters surer than Russian's does, and Russian ones far less surely.
bool plainlyRussian(const QImage& crop, const QRect& line, const Reading& russian, bool doubtful) {
    if (doubtful && russian.confidence < sureCyrillic)
        return false;
    double english = 0;
    try {
        english = readAs(crop, ids::Language::en, false, line).confidence;
    } catch (const tesseractReader::MissingData&) {
        // Without English data there is nothing to weigh it against.
    }
    return russian.confidence >= english + (doubtful ? cyrillicLead : 0.0);
}

bool accepted(const QImage& crop, const QRect& inCrop, const ppocrText::Line& line, Script script,
              const Reading& reading, bool doubtful) {
    if (reading.confidence < (line.unread ? sureUnread : sureReading) ||
        !lineScript::holds(reading.text, script))
        return false;
    if (script == Script::cyrillic)
        return plainlyRussian(crop, inCrop, reading, doubtful);
    // Chinese read as Japanese can give katakana look-alikes, never hiragana.
    if (script == Script::japanese && doubtful)
        return lineScript::holdsHiragana(reading.text);
    return true;
}

// Lines that plainly are Japanese, or hide behind kanji look-alikes, taken
// from a reading of the whole page with Japanese's data: each line the words
// whose middle lies in its box. Columns are left to the vertical model.
// Gives which lines were read so.
QVector<bool> readJapanesePage(const QImage& picture, QVector<ppocrText::Line>& lines,
                               const QVector<Candidates>& found) {
    QVector<bool> done(lines.size(), false);
    QImage rows = readerPicture::opaque(picture).convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&rows);
        for (const ppocrText::Line& line : lines)
            if (line.vertical)
                painter.fillRect(line.box, readerPicture::edgeColour(rows));
    }
    const LineList page = tesseractReader::ocrOffline(rows, ids::Language::ja);
    for (int i = 0; i < lines.size(); ++i) {
        ppocrText::Line& line = lines[i];
        if (line.vertical || !found[i].scripts.contains(Script::japanese))
            continue;
        QStringList words;
        double sureness = 0;
        int characters = 0;
        for (const LineRecord& read : page)
            for (const TextCell& cell : read.cells)
                if (line.box.contains(cell.box.center())) {
                    words << cell.text;
                    sureness += read.confidence * cell.text.size();
                    characters += int(cell.text.size());
                }
        const QString text = tesseractReader::joinChinese(words.join(u' '));
        const bool plain = found[i].doubtful ? lineScript::holdsHiragana(text)
                                             : lineScript::holds(text, Script::japanese);
        if (characters == 0 || !plain || sureness / characters < sureReading)
            continue;
        line.text = text;
        line.confidence = float(sureness / characters);
        line.unread = false;
        done[i] = true;
    }
    return done;
}

// Whether most of the page's rows (by width) may be Japanese.
bool mostlyJapanese(const QVector<ppocrText::Line>& lines, const QVector<Candidates>& found) {
    double japanese = 0;
    double all = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].vertical)
            continue;
        all += lines[i].box.width();
        if (!found[i].scripts.isEmpty() && found[i].scripts.front() == Script::japanese)
            japanese += lines[i].box.width();
    }
    return all > 0 && japanese >= japanesePage * all;
}

} // namespace

QString reread(const QImage& picture, ids::Language language, QVector<ppocrText::Line>& lines) {
    // Kanji look-alikes are suspect only beside lines plainly Japanese,
    // plausible Latin chiefly beside lines plainly Cyrillic.
    QVector<Candidates> found;
    bool japaneseAround = false;
    bool cyrillicAround = false;
    for (const ppocrText::Line& line : lines) {
        found.append(candidates(picture, line, false, false));
        const Script first = found.back().scripts.value(0, Script::hanOrLatin);
        const bool plain = !found.back().doubtful && !line.unread;
        japaneseAround = japaneseAround || (plain && first == Script::japanese);
        cyrillicAround = cyrillicAround || (plain && first == Script::cyrillic);
    }
    if (japaneseAround || cyrillicAround)
        for (int i = 0; i < lines.size(); ++i)
            if (found[i].scripts.isEmpty() || found[i].doubtful)
                found[i] = candidates(picture, lines[i], japaneseAround, cyrillicAround);

    QVector<bool> done(lines.size(), false);
    if (japaneseAround && mostlyJapanese(lines, found) &&
        tesseractReader::missingPackages(ids::Language::ja).isEmpty())
        done = readJapanesePage(picture, lines, found);

    QStringList guessed;    // scripts of lines kept as PP-OCR read them
    QStringList unreadable; // scripts tried on boxes left unread
    QStringList packages;
    for (int i = 0; i < lines.size(); ++i) {
        ppocrText::Line& line = lines[i];
        const Candidates& those = found[i];
        if (done[i] || those.scripts.isEmpty())
            continue;
        // Tesseract wants some background around a line's ink; the vertical
        // model wants the column as the detector found it.
        const int margin = line.vertical ? 0 : line.box.height() / 3;
        const QRect around = line.box.adjusted(-margin, -margin, margin, margin) & picture.rect();
        const QImage crop = picture.copy(around);
        const QRect inCrop = line.box.translated(-around.topLeft());
        QStringList lacking;
        QStringList names;
        for (const Script script : those.scripts) {
            const QStringList missing = missingFor(script, line.vertical);
            if (!missing.isEmpty()) {
                lacking << missing;
                names << ids::nameOf(lineScript::languageOf(script));
                continue;
            }
            const Reading reading =
                readAs(crop, lineScript::languageOf(script), line.vertical, inCrop);
            if (accepted(crop, inCrop, line, script, reading, those.doubtful)) {
                line.text = reading.text;
                line.confidence = float(reading.confidence);
                line.unread = false;
                done[i] = true;
                break;
            }
        }
        // Nothing to tell when the data was there (the box held no such
        // text) or when the line only might have been in the script.
        if (done[i] || lacking.isEmpty() || those.doubtful)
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
    if (!guessed.isEmpty() && language == ids::Language::automatic)
        return QStringLiteral("有的行像是%1，只按中英识别了：%2")
            .arg(guessed.join(QStringLiteral("、")), install);
    if (!guessed.isEmpty())
        return QStringLiteral("有的行像是%1，只按%2识别了：%3")
            .arg(guessed.join(QStringLiteral("、")), ids::nameOf(language), install);
    return QStringLiteral("有的行没能识别，可能是%1：%2")
        .arg(unreadable.join(QStringLiteral("、")), install);
}

QString rereadUnsure(const QImage& picture, LineList& lines) {
    QStringList packages;
    QStringList names;
    for (LineRecord& line : lines) {
        if (line.confidence < 0 || line.confidence >= unsureRow || line.box.isEmpty())
            continue;
        const int margin = line.box.height() / 3;
        const QRect around = line.box.adjusted(-margin, -margin, margin, margin) & picture.rect();
        const QImage crop = picture.copy(around);
        const QRect inCrop = line.box.translated(-around.topLeft());
        Reading best{QString(), line.confidence};
        QStringList lacking;
        QStringList lackingNames;
        for (const Script script : {Script::japanese, Script::korean, Script::cyrillic}) {
            const ids::Language as = lineScript::languageOf(script);
            if (const QStringList missing = tesseractReader::missingPackages(as);
                !missing.isEmpty()) {
                lacking << missing;
                lackingNames << ids::nameOf(as);
                continue;
            }
            const Reading reading = readAs(crop, as, false, inCrop);
            if (reading.confidence > best.confidence && lineScript::holds(reading.text, script))
                best = reading;
        }
        if (!best.text.isEmpty()) {
            line.words = best.text;
            line.confidence = best.confidence;
            line.cells = {{best.text, line.box}};
            continue;
        }
        for (const QString& package : lacking)
            if (!packages.contains(package))
                packages << package;
        for (const QString& name : lackingNames)
            if (!names.contains(name))
                names << name;
    }
    if (packages.isEmpty())
        return QString();
    return QStringLiteral("有的行没能认出，可能是%1：请安装 %2%3")
        .arg(names.join(QStringLiteral("或")), packages.join(u' '),
             tesseractReader::dataFolderNote());
}

} // namespace otherScripts
