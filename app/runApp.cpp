#include "app/runApp.h"

#include "settings/ini.h"
#include "ui/mainPanel.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>

int runApp(int& argc, char** argv) {
    ini::init();
    QApplication application(argc, argv);
    // After the application object, so "-style" on the command line does not last.
    QApplication::setStyle(QStringLiteral("Fusion"));

    // What is left after Qt took its own options.
    QCommandLineParser parser;
    const QCommandLineOption clipboard(QStringLiteral("clipboard"),
                                       QStringLiteral("启动后识别剪贴板上的图片"));
    parser.addOption(clipboard);
    if (!parser.parse(QApplication::arguments()))
        std::fprintf(stderr, "veldra: %s\n", qUtf8Printable(parser.errorText()));

    App window;
    if (parser.isSet(clipboard))
        QTimer::singleShot(0, &window, &App::recognizeClipboard);
    return application.exec();
}
