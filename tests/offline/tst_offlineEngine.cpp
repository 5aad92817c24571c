// "离线OCR" as the dispatcher uses it: PP-OCR for Chinese and English on
// pictures of screen text rendered here, Tesseract for the other languages,
// and Tesseract with a notice (once per cause) when the PP-OCR files are not
// usable.
#include "engines/offlineEngine.h"
#include "engines/ppocrReader.h"
#include "engines/tesseractReader.h"
#include "tests/support/choiceIds.h"
#include "tests/support/lineWords.h"
#include "tests/support/tessdataFolder.h"
#include "tests/support/testMain.h"
#include "tests/support/textPicture.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTransform>

using namespace testSupport;

namespace {

// The recogniser sees no space between a Chinese character and a Latin one;
// the text shown keeps the spaces between Latin words only.
QStringList asRead(QStringList lines) {
    // Look-around keeps the neighbouring characters and removes just the spaces: "打开 Settings 菜单"
    // becomes "打开Settings菜单", while "Settings saved" is untouched. The two ranges take in Chinese
    // punctuation and full-width forms such as "，" besides the Han characters. Static, so the
    // pattern is built once.
    static const QRegularExpression besideHan(
        QStringLiteral("(?<=[\\x{3000}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]) +| +(?=[\\x{3000}-\\x{9FFF}"
                       "\\x{FF00}-\\x{FFEF}])"));
    for (QString& line : lines)
        line.remove(besideHan);
    return lines;
}

// Works on its own copy: writing to it detaches it from the caller's picture. Alpha is left as it
// was, since invertPixels() inverts the colours alone by default.
QImage dark(QImage picture) {
    picture.invertPixels();
    return picture;
}

// Two pictures next to each other on one white row, `gap` pixels apart.
QImage sideBySide(const QImage& left, const QImage& right, int gap) {
    // As high as the taller picture. Both are drawn from the top edge, so texts of about the same
    // size end up on one line.
    QImage row(left.width() + gap + right.width(), std::max(left.height(), right.height()),
               QImage::Format_RGB32);
    // A new QImage holds undefined pixels; without the fill the gap would be noise.
    row.fill(Qt::white);
    QPainter painter(&row);
    painter.drawImage(0, 0, left);
    painter.drawImage(left.width() + gap, 0, right);
    return row;
}

// Lines drawn in `ink` on a fully transparent picture, cropped as a user
// would drag; the colour stored under the transparent pixels is black.
QImage onTransparent(const QStringList& lines, const QString& font, QColor ink) {
    // ARGB32 gives four bytes to a pixel with an alpha channel, which the cast to QRgb below
    // relies on.
    QImage picture =
        inkCrop(textPicture(lines, font, 16), 4).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // Darkness becomes opacity: white paper (grey 255) gets alpha 0, a black stroke (0) gets
        // 255, a smoothed edge of grey 100 gets 155. Each pixel has the ink's colour, so alpha
        // alone tells text from background.
        for (int x = 0; x < picture.width(); ++x)
            row[x] = qRgba(ink.red(), ink.green(), ink.blue(), 255 - qGray(row[x]));
    }
    return picture;
}

// Pictures one above the other on white, left-aligned.
QImage stacked(const QVector<QImage>& pictures) {
    int width = 0;
    int height = 0;
    for (const QImage& picture : pictures) {
        width = std::max(width, picture.width());
        height += picture.height();
    }
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    int y = 0;
    for (const QImage& picture : pictures) {
        painter.drawImage(0, y, picture);
        y += picture.height();
    }
    return out;
}

// The picture turned by `degrees` clockwise on white, as in a photo of a screen.
QImage tilted(const QImage& picture, double degrees) {
    const QTransform turn = QTransform().rotate(degrees);
    // The turned picture needs a larger canvas, and its bounds seldom start at 0, 0. A picture of
    // w x h turned by 90 degrees covers x from -h to 0.
    const QRect bounds = turn.mapRect(picture.rect());
    QImage out(bounds.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moves those bounds back onto the canvas; without it the quarter turn would be drawn wholly
    // to the left of the picture.
    painter.translate(-bounds.topLeft());
    // "true" combines the turn with the shift already set. Without it the turn would replace the
    // shift. Points are turned first and shifted afterwards.
    painter.setTransform(turn, true);
    painter.drawImage(0, 0, picture);
    return out;
}

const QStringList& chinese = chineseSample;
const QStringList& english = englishSample;
const QStringList mixed{QStringLiteral("打开 Settings 菜单，选择 Language 选项"),
                        QStringLiteral("点击 OK 按钮保存设置")};

// Missing leaves the file out, Corrupt writes a few words that are no model, and Empty writes two
// line breaks: a file with bytes in it but no characters to list.
enum class Damage { Missing, Corrupt, Empty };

} // namespace

Q_DECLARE_METATYPE(Damage)

class OfflineEngineTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_models;

    // QSKIP returns from the function it is in: written out in each test.
    static constexpr const char* noPpocr =
        "this build has no PP-OCR (scripts/setup.sh installs it)";

private slots:
    // The tests cannot tidy up at their own end, because a failed QCOMPARE returns at once. This
    // runs either way and keeps folders and notices from leaking into the next row.
    void cleanup() {
        qunsetenv("VELDRA_PPOCR_DIR");
        qunsetenv("TESSDATA_PREFIX");
        offlineEngine::takeNotice();
    }

    void readerPerLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("ppocr");
        QTest::newRow("自动") << "自动" << true;
        QTest::newRow("中英") << "中英" << true;
        QTest::newRow("中文") << "中文" << true;
        QTest::newRow("英文") << "英文" << true;
        for (const char* other : {"繁体中文", "葡萄牙语", "法语", "德语", "意大利语", "西班牙语",
                                  "俄语", "日语", "韩语"})
            QTest::newRow(other) << QString::fromUtf8(other) << false;
    }
    void readerPerLanguage() {
        QFETCH(QString, language);
        QFETCH(bool, ppocr);
        QCOMPARE(offlineEngine::prefersPpocr(testSupport::languageNamed(language)), ppocr);
    }

    void unknownLanguage() {
        // A translation language that no offline reader reads.
        QVERIFY_EXCEPTION_THROWN(offlineEngine::prefersPpocr(ids::Language::vi),
                                 std::invalid_argument);
        QVERIFY_EXCEPTION_THROWN(
            offlineEngine::read(textPicture(english, latinFont, 16), ids::Language::vi),
            std::invalid_argument);
    }

    void knownAnswers_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("中文, 16 px") << textPicture(chinese, chineseFont, 16) << "中文" << chinese;
        QTest::newRow("中文 under 中英, 13 px")
            << textPicture(chinese, chineseFont, 13) << "中英" << chinese;
        QTest::newRow("英文: words keep their spaces")
            << textPicture(english, latinFont, 14) << "英文" << english;
        QTest::newRow("mixed") << textPicture(mixed, chineseFont, 16) << "中英" << asRead(mixed);
        QTest::newRow("dark theme")
            << dark(textPicture(chinese, chineseFont, 16)) << "中英" << chinese;
        QTest::newRow("two lines side by side in one row, joined left to right")
            << sideBySide(textPicture({chinese[1]}, chineseFont, 16),
                          textPicture({english[1]}, latinFont, 16), 80)
            << "中英" << QStringList{chinese[1] + u' ' + english[1]};
    }
    // PP-OCR reads Han and Latin only: under 中英 a line in another script is
    // read by Tesseract for that script when its data is there, and otherwise
    // the notice names the package. The Chinese line stays PP-OCR's.
    void otherScripts_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("tesseract");
        QTest::addColumn<QString>("part");
        QTest::newRow("Japanese") << "痒いところに手が届く、最高のサービスです。"
                                  << "日语"
                                  << "jpn"
                                  << "ところに手が届く";
        QTest::newRow("Russian") << "Настройки сохранены в файл конфигурации."
                                 << "俄语"
                                 << "rus"
                                 << "сохранены в файл";
        // PP-OCR reads nothing of it at all: the box is read as Korean, then
        // as Japanese, and without either the user is told so.
        QTest::newRow("Korean, dropped by PP-OCR") << "파일 시스템 루트를 찾을 수 없습니다"
                                                   << "韩语或日语"
                                                   << "kor tesseract-ocr-jpn"
                                                   << "시스템 루트를";
    }
    void otherScripts() {
        if (!VELDRA_PPOCR_BUILT)
            QSKIP(noPpocr);
        QFETCH(QString, line);
        QFETCH(QString, language);
        QFETCH(QString, tesseract); // the packages named, then the data read
        QFETCH(QString, part);
        const QImage picture = textPicture({chinese[0], line}, chineseFont, 16);

        const TessdataFolder without({QStringLiteral("eng"), QStringLiteral("chi_sim")});
        without.use();
        QCOMPARE(words(offlineEngine::read(picture, ids::Language::zhEn)).value(0), chinese[0]);
        const QString said = language.contains(u'或')
                                 ? QStringLiteral("有的行没能识别，可能是%1")
                                 : QStringLiteral("有的行像是%1，只按中英识别了");
        QCOMPARE(offlineEngine::takeNotice(),
                 said.arg(language) +
                     QStringLiteral("：请安装 tesseract-ocr-%1（识别数据目录：%2）")
                         .arg(tesseract, without.path()));

        tesseract = tesseract.section(u' ', 0, 0);
        if (!tessdataInstalled(tesseract))
            QSKIP("the language's Tesseract data is not installed");
        const TessdataFolder with({QStringLiteral("eng"), QStringLiteral("chi_sim"), tesseract});
        with.use();
        const QStringList got = words(offlineEngine::read(picture, ids::Language::zhEn));
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[0], chinese[0]);
        QVERIFY2(got[1].contains(part), qPrintable(got[1]));
        QCOMPARE(offlineEngine::lastReader(), ids::Reader::ppocr);
        QCOMPARE(offlineEngine::takeNotice(), QString());
    }

    // Chinese set wide (a letter-spaced heading, a justified line with
    // gaps between its characters) fills its box as any Chinese does: it is
    // no other script's, and its reading stays PP-OCR's even with the data
    // of Japanese and Korean at hand.
    void spacedChineseStaysChinese_data() {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<int>("gap"); // pixels between the pieces
        QTest::newRow("letter-spaced heading")
            << QStringList{"完", "整", "文", "档", "请", "见"} << 16;
        QTest::newRow("justified line")
            << QStringList{"报", "告", "错", "误", "GNU", "coreutils", "的", "在", "线", "帮", "助"}
            << 14;
    }
    void spacedChineseStaysChinese() {
        if (!VELDRA_PPOCR_BUILT)
            QSKIP(noPpocr);
        if (!tessdataInstalled(QStringLiteral("jpn")) || !tessdataInstalled(QStringLiteral("kor")))
            QSKIP("the Japanese or Korean Tesseract data is not installed");
        QFETCH(QStringList, pieces);
        QFETCH(int, gap);
        QFont font(chineseFont);
        font.setPixelSize(16);
        const QFontMetrics metrics(font);
        int width = 40;
        for (const QString& piece : pieces)
            width += metrics.horizontalAdvance(piece) + gap;
        // Between two lines of a paragraph set close, as on a page: a crop
        // around the line takes in the edges of its neighbours.
        const int step = 19;
        QImage picture(std::max(width, 300), 3 * step + 40, QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            QPainter painter(&picture);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(20, 20 + metrics.ascent(), chinese[0]);
            int x = 20;
            for (const QString& piece : pieces) {
                painter.drawText(x, 20 + step + metrics.ascent(), piece);
                x += metrics.horizontalAdvance(piece) + gap;
            }
            painter.drawText(20, 20 + 2 * step + metrics.ascent(), chinese[1]);
        }
        const TessdataFolder with({QStringLiteral("eng"), QStringLiteral("chi_sim"),
                                   QStringLiteral("jpn"), QStringLiteral("kor")});
        with.use();
        const QStringList got = words(offlineEngine::read(picture, ids::Language::zhEn));
        QCOMPARE(got.size(), 3);
        QCOMPARE(QString(got[1]).remove(u' '), pieces.join(QString()));
        QCOMPARE(offlineEngine::takeNotice(), QString());
    }

    // Columns, read right to left, each top to bottom; beside horizontal
    // lines a vertical title comes first. Chinese is PP-OCR's; Japanese
    // columns go to Tesseract's vertical model, or the notice names it.
    void columns_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("lines");
        const QStringList zh{QStringLiteral("设置已保存到配置文件中"),
                             QStringLiteral("今天天气很好我们去公园散步")};
        QTest::newRow("Chinese columns under 中英") << columnsPicture(zh, 20) << "中英" << zh;
        QTest::newRow("Chinese columns under 中文") << columnsPicture(zh, 16) << "中文" << zh;
        const QImage title = columnsPicture({QStringLiteral("配置文件说明")}, 26);
        const QImage text = textPicture(chinese, chineseFont, 16);
        QImage page(text.width() + title.width(), std::max(text.height(), title.height()),
                    QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.drawImage(0, 0, text);
        painter.drawImage(text.width(), 0, title);
        painter.end();
        QTest::newRow("a vertical title beside horizontal lines")
            << page << "中英" << QStringList{QStringLiteral("配置文件说明")} + chinese;
    }
    void columns() {
        if (!VELDRA_PPOCR_BUILT)
            QSKIP(noPpocr);
        QFETCH(QImage, picture);
        QFETCH(QString, language);
        QFETCH(QStringList, lines);
        QCOMPARE(words(offlineEngine::read(picture, testSupport::languageNamed(language))), lines);
        QCOMPARE(offlineEngine::takeNotice(), QString());
    }

    void japaneseColumns() {
        if (!VELDRA_PPOCR_BUILT)
            QSKIP(noPpocr);
        const QImage picture = columnsPicture(
            {QStringLiteral("ディレクトリが空です"), QStringLiteral("画面から色を取得します")}, 20);
        const TessdataFolder without({QStringLiteral("eng"), QStringLiteral("chi_sim")});
        without.use();
        offlineEngine::read(picture, ids::Language::zhEn);
        QCOMPARE(offlineEngine::takeNotice(),
                 QStringLiteral("有的行像是日语，只按中英识别了：请安装 tesseract-ocr-jpn-vert"
                                "（识别数据目录：%1）")
                     .arg(without.path()));

        if (!tessdataInstalled(QStringLiteral("jpn_vert")))
            QSKIP("the vertical Japanese data is not installed");
        const TessdataFolder with(
            {QStringLiteral("eng"), QStringLiteral("chi_sim"), QStringLiteral("jpn_vert")});
        with.use();
        const QStringList got = words(offlineEngine::read(picture, ids::Language::zhEn));
        QCOMPARE(got.size(), 2);
        QVERIFY2(got[0].contains(QStringLiteral("ディレクトリ")), qPrintable(got[0]));
        QVERIFY2(got[1].contains(QStringLiteral("から色を")), qPrintable(got[1]));
        QCOMPARE(offlineEngine::takeNotice(), QString());
    }

    void knownAnswers() {
        if (!VELDRA_PPOCR_BUILT)
            QSKIP(noPpocr);
        QFETCH(QImage, picture);
        QFETCH(QString, language);
        QFETCH(QStringList, lines);
        QCOMPARE(words(offlineEngine::read(picture, testSupport::languageNamed(language))), lines);
        QCOMPARE(offlineEngine::lastReader(), ids::Reader::ppocr);
        QCOMPARE(offlineEngine::takeNotice(), QString());
    }

    // Pictures as users drag them rather than as screenshots pad them, read
    // by both offline readers.
    void awkwardPictures_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("tesseractToo");
        const QStringList line{english[0]};
        QTest::newRow("English line cropped to the ink")
            << inkCrop(textPicture(line, latinFont, 16), 0) << "英文" << line << true;
        QTest::newRow("Chinese line with a 1 px margin")
            << inkCrop(textPicture({chinese[0]}, chineseFont, 16), 1) << "中英"
            << QStringList{chinese[0]} << true;
        QTest::newRow("paragraph cropped to the ink")
            << inkCrop(textPicture(english + chinese, chineseFont, 15), 0) << "中英"
            << english + chinese << true;
        QTest::newRow("black text on a transparent background")
            << onTransparent(line, latinFont, Qt::black) << "英文" << line << true;
        QTest::newRow("white text on a transparent background")
            << onTransparent({chinese[1]}, chineseFont, Qt::white) << "中英"
            << QStringList{chinese[1]} << true;
        QTest::newRow("paragraph tilted by 3 degrees")
            << tilted(textPicture(english + chinese, chineseFont, 16), 3) << "中英"
            << english + chinese << true;
        QTest::newRow("paragraph tilted by -1 degree")
            << tilted(textPicture(english, latinFont, 14), -1) << "英文" << english << true;
        QTest::newRow("12 px line cropped to the ink, tilted by 4 degrees")
            << tilted(inkCrop(textPicture({english[1]}, latinFont, 12), 1), 4) << "中英"
            << QStringList{english[1]} << false;
        QTest::newRow("paragraph upside down")
            << tilted(textPicture(english, latinFont, 16), 180) << "英文" << english << true;
        // Two short lines are too little for Tesseract's orientation detection.
        QTest::newRow("Chinese turned on its side")
            << tilted(textPicture(chinese, chineseFont, 16), 90) << "中英" << chinese << false;
        QTest::newRow("English turned on its other side")
            << tilted(textPicture(english + english, latinFont, 15), 270) << "英文"
            << english + english << true;
        // A page of rows on its side is read as rows turned, not as columns:
        // read as columns, its lines came out with characters twice or a
        // comma more.
        const QStringList page = mixed + english + chinese;
        QTest::newRow("mixed page turned on its side")
            << tilted(textPicture(page, chineseFont, 16), 90) << "中英" << asRead(page) << false;
        QTest::newRow("mixed page turned on its other side")
            << tilted(textPicture(page, chineseFont, 16), 270) << "中英" << asRead(page) << false;
        QTest::newRow("one line upside down between upright ones")
            << stacked({textPicture({english[0]}, latinFont, 16),
                        tilted(textPicture({chinese[1]}, chineseFont, 16), 180),
                        textPicture({english[1]}, latinFont, 16)})
            << "中英" << QStringList{english[0], chinese[1], english[1]} << false;
        QTest::newRow("a single line upside down, cropped to the ink")
            << tilted(inkCrop(textPicture({english[1]}, latinFont, 16), 0), 180) << "英文"
            << QStringList{english[1]} << false;
        QTest::newRow("line tilted by 8 degrees")
            << tilted(textPicture({english[1]}, latinFont, 16), 8) << "英文"
            << QStringList{english[1]} << false;
        QTest::newRow("10 px line, 1 px margin: under the online engines' 15 px")
            << inkCrop(textPicture({english[1]}, latinFont, 11), 1) << "英文"
            << QStringList{english[1]} << false;
    }
    void awkwardPictures() {
        QFETCH(QImage, picture);
        QFETCH(QString, language);
        QFETCH(QStringList, lines);
        QFETCH(bool, tesseractToo);
        if (VELDRA_PPOCR_BUILT)
            QCOMPARE(words(offlineEngine::read(picture, testSupport::languageNamed(language))),
                     lines);
        if (tesseractToo)
            QCOMPARE(
                words(tesseractReader::ocrOffline(picture, testSupport::languageNamed(language))),
                lines);
    }

    // What a turned picture costs: one more reading at most, none for one
    // upside down (its lines are turned one by one), and sure readings never
    // go to the direction classifier or the orientation detection. A page on
    // its side is told from its detected lines and read once, turned.
    void turnsCostOneReading_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<int>("ppocrTurns");
        QTest::addColumn<bool>("classified");
        QTest::addColumn<bool>("tesseractTurned");
        const QImage paragraph = textPicture(english, latinFont, 16);
        QTest::newRow("upright") << paragraph << 0 << false << false;
        QTest::newRow("upside down") << tilted(paragraph, 180) << 0 << true << true;
        QTest::newRow("on its side") << tilted(paragraph, 90) << 1 << true << true;
        QTest::newRow("on its other side") << tilted(paragraph, 270) << 1 << true << true;
    }
    void turnsCostOneReading() {
        QFETCH(QImage, picture);
        QFETCH(int, ppocrTurns);
        QFETCH(bool, classified);
        QFETCH(bool, tesseractTurned);
        if (VELDRA_PPOCR_BUILT) {
            QCOMPARE(words(offlineEngine::read(picture, ids::Language::en)), english);
            QCOMPARE(ppocrReader::lastTiming().turns, ppocrTurns);
            QCOMPARE(ppocrReader::lastTiming().classified > 0, classified);
        }
        QCOMPARE(words(tesseractReader::ocrOffline(picture, ids::Language::en)), english);
        QCOMPARE(tesseractReader::lastTiming().turned, tesseractTurned);
    }

    // Word spaces where the recogniser tends to lose them: large fonts and
    // monospace come out wide in its input. Never a space inside Chinese.
    void spacing_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QString>("line");
        const auto row = [](const char* name, const QString& line, const QString& font, int px) {
            QTest::newRow(name) << textPicture({line}, font, px) << line;
        };
        row("English, 20 px", QStringLiteral("second line 2026"), latinFont, 20);
        row("English, 24 px", QStringLiteral("History line seven"), latinFont, 24);
        row("English, Liberation Sans 18 px",
            QStringLiteral("Press the button to save your changes"),
            QStringLiteral("Liberation Sans"), 18);
        row("digits", QStringLiteral("1920 1080 60 Hz 24 bit"), latinFont, 20);
        row("code with punctuation, monospace", QStringLiteral("int main(int argc, char *argv[])"),
            QStringLiteral("DejaVu Sans Mono"), 18);
        row("command line, monospace", QStringLiteral("git log --oneline main"),
            QStringLiteral("Liberation Mono"), 16);
        row("mixed Chinese and English, 20 px", QStringLiteral("打开Settings菜单选择Language选项"),
            chineseFont, 20);
        row("Chinese only, 24 px", chinese[1], chineseFont, 24);
    }
    void spacing() {
        if (!VELDRA_PPOCR_BUILT)
            QSKIP(noPpocr);
        QFETCH(QImage, picture);
        QFETCH(QString, line);
        QCOMPARE(words(offlineEngine::read(picture, ids::Language::zhEn)), QStringList{line});
        QCOMPARE(words(offlineEngine::read(dark(picture), ids::Language::zhEn)), QStringList{line});
    }

    void noTextNoLines_data() {
        QTest::addColumn<QImage>("picture");
        QTest::newRow("white") << blank(500, 250, Qt::white);
        QTest::newRow("dark") << blank(500, 250, QColor(30, 30, 30));
        QTest::newRow("a thin rule") << [] {
            QImage p = blank(500, 250, Qt::white);
            QPainter(&p).fillRect(20, 120, 460, 1, Qt::gray);
            return p;
        }();
    }
    void noTextNoLines() {
        if (!VELDRA_PPOCR_BUILT)
            QSKIP(noPpocr);
        QFETCH(QImage, picture);
        QCOMPARE(words(offlineEngine::read(picture, ids::Language::zhEn)), QStringList());
        QCOMPARE(offlineEngine::lastReader(), ids::Reader::ppocr);
    }

    void nullPicture() {
        QVERIFY_EXCEPTION_THROWN(offlineEngine::read(QImage(), ids::Language::zhEn),
                                 std::runtime_error);
    }

    // Which file is missing or broken -> what the user is told (once), and
    // Tesseract reads the picture instead.
    void fallsBackToTesseract_data() {
        QTest::addColumn<int>("file"); // index into ppocrReader::modelFiles
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("notice");
        const QString fallback = QStringLiteral("，离线OCR 改用 Tesseract 识别");
        QTest::newRow("detector missing")
            << 0 << Damage::Missing
            << "缺少 PP-OCR 模型文件 ch_PP-OCRv4_det_infer.onnx（DIR）" + fallback;
        QTest::newRow("recogniser missing")
            << 1 << Damage::Missing
            << "缺少 PP-OCR 模型文件 ch_PP-OCRv4_rec_infer.onnx（DIR）" + fallback;
        QTest::newRow("character list missing")
            << 2 << Damage::Missing << "缺少 PP-OCR 模型文件 ppocr_keys_v1.txt（DIR）" + fallback;
        QTest::newRow("detector damaged")
            << 0 << Damage::Corrupt
            << "PP-OCR 模型文件 DIR/ch_PP-OCRv4_det_infer.onnx 无法加载，可能已损坏" + fallback;
        QTest::newRow("recogniser damaged")
            << 1 << Damage::Corrupt
            << "PP-OCR 模型文件 DIR/ch_PP-OCRv4_rec_infer.onnx 无法加载，可能已损坏" + fallback;
        QTest::newRow("character list empty")
            << 2 << Damage::Empty << "PP-OCR 字符表 DIR/ppocr_keys_v1.txt 是空的" + fallback;
        QTest::newRow("direction classifier missing")
            << 3 << Damage::Missing
            << "缺少 PP-OCR 模型文件 ch_ppocr_mobile_v2.0_cls_infer.onnx（DIR）" + fallback;
    }
    void fallsBackToTesseract() {
        if (!VELDRA_PPOCR_BUILT)
            QSKIP(noPpocr);
        QFETCH(int, file);
        QFETCH(Damage, damage);
        QFETCH(QString, notice);
        const QString installed = ppocrReader::modelFolder();
        QTemporaryDir folder;
        for (int i = 0; i < ppocrReader::modelFiles.size(); ++i) {
            const QString name = ppocrReader::modelFiles[i];
            if (i != file) {
                QVERIFY(QFile::link(installed + u'/' + name, folder.filePath(name)));
            } else if (damage != Damage::Missing) {
                QFile broken(folder.filePath(name));
                QVERIFY(broken.open(QIODevice::WriteOnly));
                broken.write(damage == Damage::Corrupt ? "not a model" : "\n\n");
            }
        }
        qputenv("VELDRA_PPOCR_DIR", folder.path().toLocal8Bit());
        notice.replace(QStringLiteral("DIR"), folder.path());

        const QImage picture = textPicture(english, latinFont, 16);
        QCOMPARE(words(offlineEngine::read(picture, ids::Language::en)), english);
        QCOMPARE(offlineEngine::lastReader(), ids::Reader::tesseract);
        QCOMPARE(offlineEngine::takeNotice(), notice);
        // Said once: the next recognition falls back without a word.
        QCOMPARE(words(offlineEngine::read(picture, ids::Language::en)), english);
        QCOMPARE(offlineEngine::takeNotice(), QString());

        // With the files back, PP-OCR reads again.
        qunsetenv("VELDRA_PPOCR_DIR");
        offlineEngine::read(picture, ids::Language::en);
        QCOMPARE(offlineEngine::lastReader(), ids::Reader::ppocr);
    }

    // Lines that show no sign of their script: Cyrillic in small or capital
    // letters alone reads as plausible Latin, and goes to Russian only when
    // Russian's data reads it far surer than English's; English never does.
    // A page mostly Japanese is read as 日语 reads it.
    void scriptsWithoutSigns_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("font");
        QTest::addColumn<QStringList>("expected");
        const QStringList russian{QStringLiteral("Настройки сохранены в файл"),
                                  QStringLiteral("пробел (кейпад)"), QStringLiteral("КОДИРОВКА")};
        QTest::newRow("Russian in small or capital letters") << russian << latinFont << russian;
        const QStringList english =
            englishSample + QStringList{QStringLiteral("poll timeout"), QStringLiteral("README"),
                                        QStringLiteral("sudo apt update")};
        QTest::newRow("English stays English") << english << latinFont << english;
        const QStringList japanese{QStringLiteral("画面から色を取得します"),
                                   QStringLiteral("ディレクトリが空です"),
                                   QStringLiteral("設定を保存しました")};
        // Read as 日语 reads it (expected empty).
        QTest::newRow("a Japanese page") << japanese << chineseFont << QStringList();
    }
    void scriptsWithoutSigns() {
        if (!VELDRA_PPOCR_BUILT)
            QSKIP(noPpocr);
        QFETCH(QStringList, lines);
        QFETCH(QString, font);
        QFETCH(QStringList, expected);
        for (const char* needed : {"eng", "chi_sim", "rus", "jpn"})
            if (!tessdataInstalled(QString::fromLatin1(needed)))
                QSKIP("a language's Tesseract data is not installed");
        const TessdataFolder data({QStringLiteral("eng"), QStringLiteral("chi_sim"),
                                   QStringLiteral("rus"), QStringLiteral("jpn")});
        data.use();
        const QImage picture = textPicture(lines, font, 16);
        if (expected.isEmpty())
            expected = words(offlineEngine::read(picture, ids::Language::ja));
        for (const ids::Language language : {ids::Language::zhEn, ids::Language::automatic})
            QCOMPARE(words(offlineEngine::read(picture, language)), expected);
    }

    // The engine "Tesseract" under 自动 reads as 中英, then the lines it was
    // unsure of for the scripts they may be in; without their data the
    // notice names the packages.
    void tesseractUnderAutomatic() {
        const QStringList lines{chinese[0], QStringLiteral("Настройки сохранены в файл"),
                                QStringLiteral("ディレクトリが空です")};
        const QImage picture = textPicture(lines, chineseFont, 16);
        const TessdataFolder without({QStringLiteral("eng"), QStringLiteral("chi_sim")});
        without.use();
        QCOMPARE(
            words(offlineEngine::readWithTesseract(picture, ids::Language::automatic)).value(0),
            chinese[0]);
        QCOMPARE(offlineEngine::takeNotice(),
                 QStringLiteral("有的行没能认出，可能是日语或韩语或俄语：请安装 tesseract-ocr-jpn "
                                "tesseract-ocr-kor tesseract-ocr-rus（识别数据目录：%1）")
                     .arg(without.path()));

        for (const char* needed : {"jpn", "kor", "rus"})
            if (!tessdataInstalled(QString::fromLatin1(needed)))
                QSKIP("a language's Tesseract data is not installed");
        const TessdataFolder with({QStringLiteral("eng"), QStringLiteral("chi_sim"),
                                   QStringLiteral("jpn"), QStringLiteral("kor"),
                                   QStringLiteral("rus")});
        with.use();
        QCOMPARE(words(offlineEngine::readWithTesseract(picture, ids::Language::automatic)), lines);
        QCOMPARE(offlineEngine::takeNotice(), QString());
    }

    // Other languages never try PP-OCR, so nothing is said about it.
    void otherLanguagesSayNothing() {
        qputenv("VELDRA_PPOCR_DIR", m_models.path().toLocal8Bit()); // empty: no models
        try {
            offlineEngine::read(textPicture(english, latinFont, 16), ids::Language::ja);
        } catch (const tesseractReader::MissingData&) {
            // Japanese data need not be installed here.
        }
        QCOMPARE(offlineEngine::lastReader(), ids::Reader::tesseract);
        QCOMPARE(offlineEngine::takeNotice(), QString());
    }

    void buildWithoutPpocrSaysSo() {
        if (VELDRA_PPOCR_BUILT)
            QSKIP("this build has PP-OCR");
        QCOMPARE(words(offlineEngine::read(textPicture(english, latinFont, 16), ids::Language::en)),
                 english);
        QCOMPARE(offlineEngine::takeNotice(),
                 QStringLiteral("此版本构建时未带 PP-OCR 识别，离线OCR 改用 Tesseract 识别"));
    }

    // The background load and a recognition share the model: the recognition
    // waits for the load instead of racing it.
    void recognitionWaitsForBackgroundLoad() {
        if (!VELDRA_PPOCR_BUILT)
            QSKIP(noPpocr);
        offlineEngine::preloadInBackground(ids::Language::zh);
        QCOMPARE(
            words(offlineEngine::read(textPicture(chinese, chineseFont, 16), ids::Language::zh)),
            chinese);
        QVERIFY(offlineEngine::isLoaded(ids::Language::zh));
        QThreadPool::globalInstance()->waitForDone();
    }
};

VELDRA_TEST_MAIN_WITH(OfflineEngineTest, [] {})
#include "tst_offlineEngine.moc"
