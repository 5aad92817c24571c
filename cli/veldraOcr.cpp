// veldra-ocr: the program's recognition and translation for scripts and
// terminals. Same engines, settings and environment; no windows, no boxes:
// failures go to standard error.
#include "app/moduleSetUp.h"
#include "core/failureReport.h"
#include "engines/localReader.h"
#include "engines/offlineReader.h"
#include "presets/presets.h"
#include "presets/tongueTable.h"
#include "recognizer/ocr.h"
#include "recognizer/pictureInput.h"
#include "translation/lingoRelay.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTextStream>

#include <cstdio>
#include <exception>

namespace {

enum Status { ok = 0, failed = 1, usage = 2 };

void say(FILE* stream, const QString& text) {
    std::fprintf(stream, "%s\n", qUtf8Printable(text));
}

void complain(const QString& text) {
    say(stderr, QStringLiteral("veldra-ocr: ") + text);
}

QStringList engineNames() {
    return {offlineReader::engineName, localReader::tesseractName, presets::ocrName::baiduOcr,
            presets::ocrName::uploadReader, presets::ocrName::signedReader};
}

// Recognises one picture file, named by the bytes it was given (a name need
// not be valid UTF-8); its lines go to standard output.
Status recognizeFile(const QByteArray& nativePath, const QString& engine, const QString& language) {
    const QString file = QString::fromLocal8Bit(nativePath);
    QImage picture;
    try {
        picture = pictureInput::readFile(nativePath);
    } catch (const pictureInput::Refused& e) {
        complain(e.message());
        return failed;
    }
    LineList lines;
    try {
        lines = recognizer::recognizePicture(stderrReport(), picture, engine, language);
        if (const QString notice = localReader::takeNotice(); !notice.isEmpty())
            complain(notice);
    } catch (const offlineReader::MissingData& e) {
        complain(e.message());
        return failed;
    } catch (const std::exception& e) {
        complain(QStringLiteral("%1 识别失败：%2").arg(file, QString::fromStdString(e.what())));
        return failed;
    }
    if (lines == tooSmallResult()) {
        complain(QStringLiteral("%1：%2").arg(file, lines.front().words));
        return failed;
    }
    if (lines == emptyResult()) {
        // The engine has already said why on standard error.
        complain(QStringLiteral("%1 识别失败").arg(file));
        return failed;
    }
    bool anyText = false;
    for (const LineRecord& line : lines)
        anyText = anyText || !line.words.trimmed().isEmpty();
    if (!anyText) {
        complain(QStringLiteral("%1：未识别到文字").arg(file));
        return failed;
    }
    for (const LineRecord& line : lines)
        say(stdout, line.words);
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

Status translate(const QStringList& arguments) {
    if (arguments.size() < 2 || arguments.size() > 3) {
        complain(QStringLiteral("--translate 需要源语言、目标语言和可选的文字"));
        return usage;
    }
    for (const QString& name : arguments.mid(0, 2)) {
        if (!tongueTable::language.contains(name)) {
            complain(QStringLiteral("未知的语言“%1”，可选：%2")
                         .arg(name, tongueTable::language.keys().join(QStringLiteral("、"))));
            return usage;
        }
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
        text = QString::fromUtf8(input.readAll());
        while (text.endsWith(u'\n'))
            text.chop(1);
    }
    const QString result =
        lingoRelay::googleTranEn2Cn(text, arguments[0], arguments[1], stderrReport());
    if (result == lingoRelay::failureText)
        return failed; // the reason went to standard error
    say(stdout, result);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    setUpModules();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veldra-ocr"));
    QCoreApplication::setApplicationVersion(presets::appVision);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("识别图片中的文字并逐行输出，或翻译一段文字。\n"
                       "  veldra-ocr [--engine 引擎] [--language 语言] 图片...\n"
                       "  veldra-ocr --translate 源语言 目标语言 [文字]   (无文字时读标准输入)\n"
                       "以 - 开头的文件名写在 -- 之后：veldra-ocr -- -name.png\n"
                       "识别限时 %1 秒，翻译限时 %2 秒、最多 %3 个字符；图片最多 %4 万像素、"
                       "每边 %5 像素。\n"
                       "在线引擎的密钥和服务地址与 Veldra 相同，见 VELDRA_* 环境变量或 "
                       "~/.config/veldra/credentials。失败时原因写到标准错误，退出码非零；"
                       "未识别到文字也算失败。")
            .arg(recognizer::recognitionLimit.count())
            .arg(lingoRelay::translationLimit.count())
            .arg(lingoRelay::maximumLength)
            .arg(pictureInput::maximumPixels / 10000)
            .arg(pictureInput::maximumSide));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption engineOption(
        QStringLiteral("engine"),
        QStringLiteral("识别引擎：%1（默认 %2）")
            .arg(engineNames().join(QStringLiteral("、")), offlineReader::engineName),
        QStringLiteral("引擎"), offlineReader::engineName);
    const QCommandLineOption languageOption(
        QStringLiteral("language"),
        QStringLiteral("识别语言：%1（默认 中英）")
            .arg(recognizer::languageDic.keys().join(QStringLiteral("、"))),
        QStringLiteral("语言"), QStringLiteral("中英"));
    const QCommandLineOption translateOption(
        QStringLiteral("translate"),
        QStringLiteral("翻译：源语言和目标语言取自 %1")
            .arg(tongueTable::language.keys().join(QStringLiteral("、"))));
    parser.addOptions({engineOption, languageOption, translateOption});
    parser.addPositionalArgument(QStringLiteral("图片"), QStringLiteral("要识别的图片文件"),
                                 QStringLiteral("图片..."));
    if (!parser.parse(QCoreApplication::arguments())) {
        complain(parser.errorText());
        return usage;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(ok);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    if (parser.isSet(translateOption))
        return translate(parser.positionalArguments());

    const QString engine = parser.value(engineOption);
    const QString language = parser.value(languageOption);
    if (!engineNames().contains(engine)) {
        complain(QStringLiteral("未知的识别引擎“%1”，可选：%2")
                     .arg(engine, engineNames().join(QStringLiteral("、"))));
        return usage;
    }
    if (!recognizer::languageDic.contains(language)) {
        complain(QStringLiteral("未知的识别语言“%1”，可选：%2")
                     .arg(language, recognizer::languageDic.keys().join(QStringLiteral("、"))));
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
        if (files.size() > 1)
            say(stdout, QStringLiteral("==> %1 <==").arg(files.at(i)));
        if (recognizeFile(paths.at(i), engine, language) != ok)
            status = failed;
    }
    return status;
}
