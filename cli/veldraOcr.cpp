// veldra-ocr: the program's recognition and translation for scripts and
// terminals. Same engines, settings and environment; no windows, no boxes:
// failures go to standard error.
#include "app/moduleSetUp.h"
#include "batch/pdfPages.h"
#include "cli/batchCommand.h"
#include "core/failureReport.h"
#include "core/helpText.h"
#include "core/safeText.h"
#include "engines/offlineEngine.h"
#include "engines/tesseractReader.h"
#include "identifiers/engine.h"
#include "identifiers/language.h"
#include "identifiers/layout.h"
#include "identifiers/translationService.h"
#include "presets/presets.h"
#include "recognizer/ocr.h"
#include "recognizer/pictureInput.h"
#include "translation/lingoRelay.h"
#include "translation/translationFailure.h"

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
#include <tuple>

namespace {

// The values are the process's exit codes, since main() returns a Status directly. `usage` means
// the command line was turned down before any work began, `failed` that accepted work gave no
// result.
enum Status { ok = 0, failed = 1, usage = 2 };

// Everything printed passes here: texts from services, pictures and file
// names never reach the terminal with a control sequence in them, and no
// message shows a key.
void say(FILE* stream, const QString& text) {
    std::fprintf(stream, "%s\n", qUtf8Printable(safeText::shown(text)));
}

// Secrets are masked here, by shownCause(); say() by itself only applies safeText::shown().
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

QString translationChoices(bool source) {
    return (source ? ids::detectLabel() + QStringLiteral("（auto）、") : QString()) +
           choiceList(ids::translationLanguages(), ids::translationLabel) +
           QStringLiteral("，英语也可写作英文");
}

QString serviceChoices() {
    return choiceList(ids::allServices(), ids::labelOf);
}

// The command line's own bytes for each positional argument, matched in
// order: QCoreApplication::arguments() has already decoded them as text,
// which loses the bytes of a name that is not valid UTF-8.
QList<QByteArray> rawPositionals(int argc, char** argv, const QStringList& positionals) {
    QList<QByteArray> raw;
    // The search goes on behind the last match, so two names that decode to the same text each get
    // their own bytes. With `veldra-ocr --json a.png b.png`, a.png is found at 2, next becomes 3
    // and b.png is found there.
    int next = 1;
    for (const QString& wanted : positionals) {
        // Stands in when no argument decodes to this text. Every positional thus adds one entry,
        // which main() relies on when it pairs paths.at(i) with files.at(i).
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
    // The source may be 自动检测 ("auto"), the target must be a language.
    const std::optional<ids::TranslationSource> source =
        ids::translationSourceFromName(arguments.at(0));
    const std::optional<ids::TranslationSource> target =
        ids::translationSourceFromName(arguments.at(1));
    for (const auto& [name, language, isTarget] :
         {std::tuple{arguments.at(0), source, false}, std::tuple{arguments.at(1), target, true}}) {
        if (!language || (isTarget && !*language)) {
            complain(QStringLiteral("未知的%1“%2”，可选：%3")
                         .arg(isTarget ? QStringLiteral("目标语言") : QStringLiteral("源语言"),
                              name, translationChoices(!isTarget)));
            return usage;
        }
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
    const lingoRelay::Outcome outcome = lingoRelay::translate(text, *source, **target, *service);
    if (!outcome.ok) {
        // As the window tells it: the service that failed and why.
        complain(translationFailure::message(outcome));
        return failed;
    }
    if (!outcome.service.isEmpty())
        complain(QStringLiteral("翻译服务：%1，用时 %2 秒%3")
                     .arg(outcome.service)
                     .arg(outcome.seconds, 0, 'f', 1)
                     .arg(outcome.detected
                              ? QStringLiteral("，") + lingoRelay::detectionNote(outcome)
                              : QString()));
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
                       "  veldra-ocr [--engine 引擎] [--language 语言] [--format 格式] 图片...\n"
                       "  veldra-ocr --translate [--translator 服务] 源语言 目标语言 [文字]\n"
                       "      (无文字时读标准输入；折行的各行先连成段落再翻译)\n"
                       "以 - 开头的文件名写在 -- 之后：veldra-ocr -- -name.png\n"
                       "识别限时 %1 秒（离线引擎识别大于全高清屏幕的图片时按像素延长；"
                       "--timeout 可改），翻译限时 %2 秒、最多 %3 个字符；图片最多 %4 万像素、"
                       "每边 %5 像素。\n"
                       "在线引擎的密钥和服务地址与 Veldra 相同，见 VELDRA_* 环境变量或 "
                       "~/.config/veldra/credentials。失败时原因写到标准错误，退出码非零；"
                       "未识别到文字也算失败；多个文件时失败的文件逐一写明，其余照常识别。"
                       "在终端上，标准错误显示进度、速度和剩余时间。")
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
        QStringLiteral("翻译：源语言取自 %1；目标语言取自其中除自动检测外的语言")
            .arg(translationChoices(true)));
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
    const QCommandLineOption timeoutOption(
        QStringLiteral("timeout"),
        QStringLiteral("每张图片的识别限时，也是 PDF 每页的渲染限时（秒，正整数）"),
        QStringLiteral("秒"));
    QStringList layouts;
    for (const ids::Layout layout : ids::allLayouts())
        layouts << ids::labelOf(layout) + QStringLiteral(" (") + ids::idOf(layout) + u')';
    const QCommandLineOption layoutOption(
        QStringLiteral("layout"),
        QStringLiteral("离线引擎的排版：%1（默认 自动）；在线引擎的结果按服务给出的行输出")
            .arg(layouts.join(QStringLiteral("、"))),
        QStringLiteral("排版"), ids::labelOf(ids::Layout::automatic));
    const QCommandLineOption formatOption(
        QStringLiteral("format"),
        QStringLiteral("输出格式：text（各行文字，默认）、json（同 --json）、tsv（每行一条："
                       "文件、页、行号、位置、置信度、文字）"),
        QStringLiteral("格式"), QStringLiteral("text"));
    const QCommandLineOption globOption(
        QStringLiteral("glob"),
        QStringLiteral("文件夹中只识别名字合乎此通配符的文件（可多次给出；默认所有图片和 PDF）"),
        QStringLiteral("通配符"));
    const QCommandLineOption besideOption(
        QStringLiteral("beside"),
        QStringLiteral("结果写到每个文件旁边（文件名加 .txt、.json 或 .tsv），不写标准输出"));
    const QCommandLineOption overwriteOption(QStringLiteral("overwrite"),
                                             QStringLiteral("--beside 和 --pdf 可覆盖已有的文件"));
    const QCommandLineOption pdfOption(
        QStringLiteral("pdf"),
        QStringLiteral("另写一个可搜索的 PDF：每张图片或每页一页，文字隐形地叠在原处"),
        QStringLiteral("文件"));
    const QCommandLineOption jobsOption(
        QStringLiteral("jobs"), QStringLiteral("同时识别几张图片（默认按引擎和处理器核数）"),
        QStringLiteral("数"));
    const QList<QCommandLineOption> options{
        helpOption,      versionOption,    engineOption, languageOption, layoutOption,
        translateOption, translatorOption, jsonOption,   formatOption,   globOption,
        besideOption,    overwriteOption,  pdfOption,    jobsOption,     timeoutOption};
    parser.addOptions(options);
    parser.addPositionalArgument(QStringLiteral("图片"),
                                 QStringLiteral("要识别的图片、文件夹、PDF，或 - 表示标准输入"),
                                 QStringLiteral("图片..."));
    if (!parser.parse(QCoreApplication::arguments())) {
        complain(parser.errorText());
        return usage;
    }
    if (parser.isSet(helpOption)) {
        std::fputs(qUtf8Printable(helpText::compose(
                       QStringLiteral("veldra-ocr"), description, options,
                       {{QStringLiteral("图片..."),
                         QStringLiteral("要识别的图片、文件夹（含子文件夹）、PDF（每页一张；"
                                        "有文字层的页直接取其文字），或 - 表示标准输入")}})),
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
        pdfPages::setRenderLimit(std::chrono::seconds(seconds));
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
    if (files.isEmpty()) {
        complain(QStringLiteral("没有给出图片文件（--help 查看用法）"));
        return usage;
    }
    batchCommand::Options batch;
    batch.arguments = rawPositionals(argc, argv, files);
    batch.patterns = parser.values(globOption);
    batch.engine = *engine;
    batch.language = *language;
    batch.layout = *layout;
    batch.beside = parser.isSet(besideOption);
    batch.overwrite = parser.isSet(overwriteOption);
    batch.pdf = parser.value(pdfOption);
    const std::optional<batchFormat::Format> format =
        parser.isSet(jsonOption) ? batchFormat::Format::json
                                 : batchFormat::formatFromName(parser.value(formatOption));
    if (!format) {
        complain(QStringLiteral("未知的输出格式“%1”，可选：text、json、tsv")
                     .arg(parser.value(formatOption)));
        return usage;
    }
    batch.format = *format;
    if (parser.isSet(jobsOption)) {
        bool number = false;
        batch.jobs = parser.value(jobsOption).toInt(&number);
        if (!number || batch.jobs < 1 || batch.jobs > 64) {
            complain(QStringLiteral("--jobs 需要 1 到 64 之间的数，而不是“%1”")
                         .arg(parser.value(jobsOption)));
            return usage;
        }
    }
    return batchCommand::run(batch);
}
