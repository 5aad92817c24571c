// veldra-ocr: the program's recognition and translation for scripts and
// terminals. Same engines, settings and environment; no windows, no boxes:
// failures go to standard error.
#include "app/moduleSetUp.h"
#include "core/failureReport.h"
#include "core/helpText.h"
#include "core/safeText.h"
#include "engines/offlineEngine.h"
#include "engines/tesseractReader.h"
#include "identifiers/engine.h"
#include "identifiers/language.h"
#include "identifiers/layout.h"
#include "identifiers/translationService.h"
#include "layout/layoutText.h"
#include "presets/presets.h"
#include "recognizer/ocr.h"
#include "recognizer/pictureInput.h"
#include "recognizer/recognitionJson.h"
#include "translation/lingoRelay.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

enum Status { ok = 0, failed = 1, usage = 2 };

// Everything printed passes here: texts from services, pictures and file
// names never reach the terminal with a control sequence in them, and no
// message shows a key.
void say(FILE* stream, const QString& text) {
    std::fprintf(stream, "%s\n", qUtf8Printable(safeText::shown(text)));
}

void complain(const QString& text) {
    say(stderr, shownCause(QStringLiteral("veldra-ocr: ") + text));
}

// Choices are named by their labels or their identifiers alike.
template <typename Id>
QString choiceList(const QVector<Id>& choices, QString (*label)(Id)) {
    QStringList labels;
    QStringList identifiers;
    for (const Id id : choices) {
        labels << label(id);
        identifiers << ids::idOf(id);
    }
    return QStringLiteral("%1（或标识 %2）")
        .arg(labels.join(QStringLiteral("、")), identifiers.join(QStringLiteral("、")));
}

QString engineChoices() {
    return choiceList(ids::allEngines(), ids::labelOf);
}

QString recognitionChoices(ids::Engine engine) {
    return choiceList(recognizer::languagesFor(engine), ids::recognitionLabel) +
           QStringLiteral("，英文也可写作英语");
}

QString translationChoices() {
    return choiceList(ids::translationLanguages(), ids::translationLabel) +
           QStringLiteral("，英语也可写作英文");
}

QString serviceChoices() {
    return choiceList(ids::allServices(), ids::labelOf);
}

// One picture's answer for --json: a line of JSON on standard output.
class JsonReport {
public:
    explicit JsonReport(bool wanted, const QString& file, ids::Engine engine, ids::Layout layout)
        : m_wanted(wanted)
        , m_layout(layout) {
        m_facts.file = file;
        m_facts.engine = engine;
    }
    Q_DISABLE_COPY(JsonReport)

    void fail(const QString& cause) { m_facts.error = cause; }
    // From here on the recognition's own figures are this picture's.
    void started() {
        m_facts.started = true;
        m_clock.start();
    }
    void recognised(const LineList& lines) { m_facts.lines = lines; }
    // Refused by the size rule: no engine saw the picture.
    void tooSmall() { m_tooSmall = true; }

    ~JsonReport() {
        if (!m_wanted)
            return;
        if (m_facts.started) {
            if (m_facts.engine == ids::Engine::offline)
                m_facts.reader = offlineEngine::lastReader();
            m_facts.seconds = double(m_clock.nsecsElapsed()) / 1e9;
        }
        // Only a picture handed to an online engine left the machine.
        m_facts.leftMachine = m_facts.started && !m_tooSmall && ids::isOnline(m_facts.engine);
        // The text as the layout makes it, and with 表格 its rows of cells.
        QJsonObject object = recognitionJson::compose(m_facts);
        object[QStringLiteral("layout")] = ids::idOf(m_layout);
        object[QStringLiteral("text")] = layoutText::text(m_facts.lines, m_layout);
        if (m_layout == ids::Layout::table) {
            QJsonArray rows;
            for (const QStringList& row : layoutText::table(m_facts.lines))
                rows.append(QJsonArray::fromStringList(row));
            object[QStringLiteral("table")] = rows;
        }
        say(stdout, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }

private:
    bool m_wanted;
    ids::Layout m_layout;
    QElapsedTimer m_clock;
    bool m_tooSmall = false;
    recognitionJson::Facts m_facts;
};

// Recognises one picture file, named by the bytes it was given (a name need
// not be valid UTF-8); its lines go to standard output, or with `json` one
// JSON object for the picture, its failure included.
Status recognizeFile(const QByteArray& nativePath, ids::Engine engine, ids::Language language,
                     ids::Layout layout, bool json) {
    const QString file = QString::fromLocal8Bit(nativePath);
    JsonReport report(json, file, engine, layout);
    const auto refuse = [&report](const QString& cause) {
        complain(cause);
        report.fail(cause);
        return failed;
    };
    QImage picture;
    try {
        picture = pictureInput::readFile(nativePath);
    } catch (const pictureInput::Refused& e) {
        return refuse(e.message());
    }
    LineList lines;
    report.started();
    try {
        lines = recognizer::recognizePicture(stderrReport(), picture, engine, language);
        if (const QString notice = offlineEngine::takeNotice(); !notice.isEmpty())
            complain(notice);
    } catch (const tesseractReader::MissingData& e) {
        return refuse(e.message());
    } catch (const std::exception& e) {
        return refuse(
            QStringLiteral("%1 识别失败：%2").arg(file, QString::fromStdString(e.what())));
    }
    if (lines == tooSmallResult()) {
        report.tooSmall();
        return refuse(QStringLiteral("%1：%2").arg(file, lines.front().words));
    }
    if (lines == emptyResult()) {
        // The engine has already said why on standard error.
        return refuse(QStringLiteral("%1 识别失败").arg(file));
    }
    bool anyText = false;
    for (const LineRecord& line : lines)
        anyText = anyText || !line.words.trimmed().isEmpty();
    if (!anyText)
        return refuse(QStringLiteral("%1：未识别到文字").arg(file));
    report.recognised(lines);
    if (!json)
        say(stdout, layoutText::text(lines, layout));
    return ok;
}

// The command line's own bytes for each positional argument, matched in
// order: QCoreApplication::arguments() has already decoded them as text,
// which loses the bytes of a name that is not valid UTF-8.
QList<QByteArray> rawPositionals(int argc, char** argv, const QStringList& positionals) {
    QList<QByteArray> raw;
    int next = 1;
    for (const QString& wanted : positionals) {
        QByteArray found = QFile::encodeName(wanted);
        for (int i = next; i < argc; ++i) {
            if (QString::fromLocal8Bit(argv[i]) == wanted) {
                found = QByteArray(argv[i]);
                next = i + 1;
                break;
            }
        }
        raw.append(found);
    }
    return raw;
}

Status translate(const QStringList& arguments, const QString& translator) {
    if (arguments.size() < 2 || arguments.size() > 3) {
        complain(QStringLiteral("--translate 需要源语言、目标语言和可选的文字"));
        return usage;
    }
    QVector<ids::Language> languages;
    for (const QString& name : arguments.mid(0, 2)) {
        const std::optional<ids::Language> language = ids::languageFromName(name);
        if (!language || !ids::translationLanguages().contains(*language)) {
            complain(QStringLiteral("未知的语言“%1”，可选：%2").arg(name, translationChoices()));
            return usage;
        }
        languages << *language;
    }
    const std::optional<ids::TranslationService> service = ids::serviceFromName(translator);
    if (!service) {
        complain(QStringLiteral("未知的翻译服务“%1”，可选：%2").arg(translator, serviceChoices()));
        return usage;
    }
    QString text;
    if (arguments.size() == 3) {
        text = arguments[2];
    } else {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly)) {
            complain(QStringLiteral("无法读取标准输入"));
            return failed;
        }
        // With its length: the QByteArray overload stops at a NUL.
        const QByteArray bytes = input.readAll();
        text = QString::fromUtf8(bytes.constData(), bytes.size());
        while (text.endsWith(u'\n'))
            text.chop(1);
    }
    const lingoRelay::Outcome outcome =
        lingoRelay::translateReported(text, languages[0], languages[1], stderrReport(), *service);
    if (!outcome.ok)
        return failed;
    if (!outcome.service.isEmpty())
        complain(QStringLiteral("翻译服务：%1，用时 %2 秒")
                     .arg(outcome.service)
                     .arg(outcome.seconds, 0, 'f', 1));
    say(stdout, outcome.text);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    setUpModules();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veldra-ocr"));
    QCoreApplication::setApplicationVersion(presets::appVision);

    QCommandLineParser parser;
    const QString description =
        QStringLiteral("识别图片中的文字并逐行输出，或翻译一段文字。\n"
                       "  veldra-ocr [--engine 引擎] [--language 语言] 图片...\n"
                       "  veldra-ocr --translate [--translator 服务] 源语言 目标语言 [文字]\n"
                       "      (无文字时读标准输入；折行的各行先连成段落再翻译)\n"
                       "以 - 开头的文件名写在 -- 之后：veldra-ocr -- -name.png\n"
                       "识别限时 %1 秒（离线引擎识别大于全高清屏幕的图片时按像素延长；"
                       "--timeout 可改），翻译限时 %2 秒、最多 %3 个字符；图片最多 %4 万像素、"
                       "每边 %5 像素。\n"
                       "在线引擎的密钥和服务地址与 Veldra 相同，见 VELDRA_* 环境变量或 "
                       "~/.config/veldra/credentials。失败时原因写到标准错误，退出码非零；"
                       "未识别到文字也算失败。")
            .arg(recognizer::recognitionLimit.count())
            .arg(lingoRelay::translationLimit.count())
            .arg(lingoRelay::maximumLength)
            .arg(pictureInput::maximumPixels / 10000)
            .arg(pictureInput::maximumSide);
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("显示本帮助"));
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("显示版本"));
    const QCommandLineOption engineOption(
        QStringLiteral("engine"),
        QStringLiteral("识别引擎：%1（默认 %2）")
            .arg(engineChoices(), ids::labelOf(ids::Engine::offline)),
        QStringLiteral("引擎"), ids::labelOf(ids::Engine::offline));
    const QCommandLineOption languageOption(
        QStringLiteral("language"),
        QStringLiteral(
            "识别语言：%1（默认 中英；自动（逐行认出文字的语言）和繁体中文只用于离线引擎）")
            .arg(recognitionChoices(ids::Engine::offline)),
        QStringLiteral("语言"), ids::recognitionLabel(ids::Language::zhEn));
    const QCommandLineOption translateOption(
        QStringLiteral("translate"),
        QStringLiteral("翻译：源语言和目标语言取自 %1").arg(translationChoices()));
    const QCommandLineOption jsonOption(
        QStringLiteral("json"),
        QStringLiteral("每张图片输出一行 JSON：各行的文字、位置（图片像素，引擎不提供时为 "
                       "null）、置信度（同上）、是否来自二维码/条码、所在的块和各个单元格，"
                       "按排版得到的全文（表格排版另有各行单元格），以及引擎、用时和图片是否"
                       "离开本机；失败时带 error"));
    const QCommandLineOption translatorOption(
        QStringLiteral("translator"),
        QStringLiteral("翻译服务：%1（默认 %2：先试已配置的服务，再试免密钥的服务）")
            .arg(serviceChoices(), ids::labelOf(ids::TranslationService::automatic)),
        QStringLiteral("服务"), ids::labelOf(ids::TranslationService::automatic));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"),
                                           QStringLiteral("每张图片的识别限时（秒，正整数）"),
                                           QStringLiteral("秒"));
    QStringList layouts;
    for (const ids::Layout layout : ids::allLayouts())
        layouts << ids::labelOf(layout) + QStringLiteral(" (") + ids::idOf(layout) + u')';
    const QCommandLineOption layoutOption(
        QStringLiteral("layout"),
        QStringLiteral("离线引擎的排版：%1（默认 自动）；在线引擎的结果按服务给出的行输出")
            .arg(layouts.join(QStringLiteral("、"))),
        QStringLiteral("排版"), ids::labelOf(ids::Layout::automatic));
    const QList<QCommandLineOption> options{helpOption,       versionOption, engineOption,
                                            languageOption,   layoutOption,  translateOption,
                                            translatorOption, jsonOption,    timeoutOption};
    parser.addOptions(options);
    parser.addPositionalArgument(QStringLiteral("图片"), QStringLiteral("要识别的图片文件"),
                                 QStringLiteral("图片..."));
    if (!parser.parse(QCoreApplication::arguments())) {
        complain(parser.errorText());
        return usage;
    }
    if (parser.isSet(helpOption)) {
        std::fputs(qUtf8Printable(helpText::compose(
                       QStringLiteral("veldra-ocr"), description, options,
                       {{QStringLiteral("图片..."), QStringLiteral("要识别的图片文件")}})),
                   stdout);
        return ok;
    }
    if (parser.isSet(versionOption)) {
        say(stdout, QStringLiteral("veldra-ocr ") + presets::appVision);
        return ok;
    }

    if (parser.isSet(translateOption))
        return translate(parser.positionalArguments(), parser.value(translatorOption));

    if (parser.isSet(timeoutOption)) {
        bool number = false;
        const int seconds = parser.value(timeoutOption).toInt(&number);
        if (!number || seconds <= 0 || seconds > 24 * 3600) {
            complain(QStringLiteral("--timeout 需要 1 到 86400 之间的秒数，而不是“%1”")
                         .arg(parser.value(timeoutOption)));
            return usage;
        }
        recognizer::setTimeLimit(std::chrono::seconds(seconds));
    }

    const std::optional<ids::Engine> engine = ids::engineFromName(parser.value(engineOption));
    if (!engine) {
        complain(QStringLiteral("未知的识别引擎“%1”，可选：%2")
                     .arg(parser.value(engineOption), engineChoices()));
        return usage;
    }
    const std::optional<ids::Language> language =
        ids::languageFromName(parser.value(languageOption));
    if (!language || !recognizer::languagesFor(*engine).contains(*language)) {
        complain(QStringLiteral("未知的识别语言“%1”，可选：%2")
                     .arg(parser.value(languageOption), recognitionChoices(*engine)));
        return usage;
    }
    const std::optional<ids::Layout> layout = ids::layoutFromName(parser.value(layoutOption));
    if (!layout) {
        complain(QStringLiteral("未知的排版“%1”，可选：%2")
                     .arg(parser.value(layoutOption), layouts.join(QStringLiteral("、"))));
        return usage;
    }
    const QStringList files = parser.positionalArguments();
    const QList<QByteArray> paths = rawPositionals(argc, argv, files);
    if (files.isEmpty()) {
        complain(QStringLiteral("没有给出图片文件（--help 查看用法）"));
        return usage;
    }
    Status status = ok;
    for (int i = 0; i < files.size(); ++i) {
        const bool json = parser.isSet(jsonOption);
        if (files.size() > 1 && !json)
            say(stdout, QStringLiteral("==> %1 <==").arg(files.at(i)));
        if (recognizeFile(paths.at(i), *engine, *language, *layout, json) != ok)
            status = failed;
    }
    return status;
}
