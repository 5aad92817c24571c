/*
 * Answers a help or version request straight from argv and prints with C stdio, so it needs no
 * application object. runApp calls it first: a status ends the program there, while nullopt lets
 * start-up go on.
 */
#include "app/startOptions.h"

#include "core/helpText.h"
#include "presets/presets.h"
#include "remote/httpApi.h"

#include <QString>

#include <cstdio>
#include <cstring>

namespace {

// The options serve only as material for the help text. commandOf in runApp.cpp does the matching,
// so an entry added here changes what is printed, not what is accepted.
QString usage() {
    const auto option = [](const char* name, const QString& description) {
        return QCommandLineOption(QString::fromLatin1(name), description);
    };
    const QList<QCommandLineOption> options{
        QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                           QStringLiteral("显示本帮助并退出")),
        option("version", QStringLiteral("显示版本并退出")),
        option("capture", QStringLiteral("截图识别，与快捷键相同")),
        option("capture-translate", QStringLiteral("截图翻译：识别所选区域并把译文显示在原处")),
        option("recapture", QStringLiteral("重新识别上次区域，不再选择")),
        option("clipboard", QStringLiteral("识别剪贴板中的图片")),
        option("serve", QStringLiteral("本次运行开启本地 HTTP 接口；其后可写端口，如 --serve 8080"
                                       "（默认为设置中的端口，最初是 %1）")
                            .arg(HttpApi::defaultPort)),
    };
    return helpText::compose(
        QStringLiteral("veldra"),
        QStringLiteral("把屏幕上框选的区域识别成文字，并可翻译。\n"
                       "Veldra 每个用户只运行一个：已在运行时，这些命令交给正在运行的 Veldra "
                       "执行（它正忙时不执行，退出码为 1）；不带命令则显示它的窗口。\n"
                       "Qt 自身的选项（如 -platform）照常有效，其他参数被忽略。"),
        options);
}

} // namespace

std::optional<int> answerInfoRequest(int argc, char** argv) {
    // Starts at 1 to skip the program name. The first match wins and only whole arguments count:
    // "--capture --help" prints the help and captures nothing.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(qUtf8Printable(usage()), stdout);
            return 0;
        }
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("veldra %s\n", qUtf8Printable(presets::appVision));
            return 0;
        }
    }
    return std::nullopt;
}
