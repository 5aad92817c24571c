#include "app/runApp.h"

#include "app/commandRelay.h"
#include "app/singleInstance.h"
#include "app/startOptions.h"
#include "platform/endSignals.h"
#include "remote/dbusService.h"
#include "settings/ini.h"
#include "ui/mainPanel.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

// "--capture" and the like name a command of the main window; a plain start
// asks for the window. "--serve" may be followed by a port ("serve 8080");
// a number that is no port gives nothing. Other arguments are the toolkit's
// or are ignored.
QString commandOf(const QStringList& arguments) {
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (!argument.startsWith(QLatin1String("--")) || !App::knowsCommand(argument.mid(2)))
            continue;
        const QString next = arguments.value(i + 1);
        bool number = false;
        const uint port = next.toUInt(&number);
        if (argument == QLatin1String("--serve") && number)
            return port >= 1 && port <= 65535 ? QStringLiteral("serve %1").arg(port) : QString();
        return argument.mid(2);
    }
    return QStringLiteral("show");
}

void report(const QString& text) {
    std::fprintf(stderr, "veldra: %s\n", text.toLocal8Bit().constData());
}

} // namespace

int runApp(int& argc, char** argv) {
    if (const auto status = answerInfoRequest(argc, argv))
        return *status;
    ini::init();
    if (!ini::startNotice().isEmpty())
        report(ini::startNotice());
    // A desktop at 200 % (Xft.dpi 192) scales the windows as a whole, not
    // just their text. A fractional scale keeps whole device pixels and
    // leaves the rest to the fonts, which the windows' sizes follow.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
    QApplication application(argc, argv);
    // After the application object, so "-style" on the command line does not last.
    QApplication::setStyle(QStringLiteral("Fusion"));

    const QString command = commandOf(QApplication::arguments());
    if (command.isEmpty()) {
        report(QStringLiteral("--serve 后的端口应在 1 到 65535 之间"));
        return 2;
    }
    SingleInstance instance;
    switch (instance.claim(command)) {
    case SingleInstance::Claim::first:
        break;
    case SingleInstance::Claim::handedOver:
        return 0;
    case SingleInstance::Claim::declined:
        report(QStringLiteral("正在运行的 Veldra 正忙（正在识别、设置快捷键或有对话框打开），"
                              "没有执行“%1”。")
                   .arg(command));
        return 1;
    case SingleInstance::Claim::unknown:
        report(QStringLiteral("正在运行的 Veldra 不认识命令“%1”，它可能是旧版本，请重新启动它。")
                   .arg(command));
        return 1;
    case SingleInstance::Claim::noAnswer:
        report(QStringLiteral("已有一个 Veldra 在运行，但它在 %1 秒内没有应答，没有执行“%2”。"
                              "如果它已无响应，请结束它后重新启动。")
                   .arg(SingleInstance::handOverLimitMs / 1000)
                   .arg(command));
        return 1;
    }
    if (!instance.listenError().isEmpty())
        report(QStringLiteral(
                   "无法接收其他启动传来的命令（%1），veldra --capture 等命令对本程序无效。")
                   .arg(instance.listenError()));

    App window;
    // Log-out and Ctrl+C end Veldra as 退出 does: settings saved, the working
    // copies removed, the history closed.
    EndSignals endSignals;
    QObject::connect(&endSignals, &EndSignals::endRequested, &window, &App::quit);
    serveCommands(instance, window);
    // Other programs reach the same window over the session bus; without one
    // (a minimal desktop, CI) the commands above still arrive.
    DbusService bus(window.remoteRequests(),
                    {[&window](const QString& name) { return window.runCommand(name); },
                     [&window] { window.showFromOutside(); }, [&window] { window.quit(); }});
    QObject::connect(&window, &App::recognitionAnnounced, &bus, &DbusService::announceRecognition);
    QObject::connect(&window, &App::translationAnnounced, &bus, &DbusService::announceTranslation);
    if (const QString problem = bus.registerOnSessionBus(); !problem.isEmpty())
        report(QStringLiteral("D-Bus 服务 %1 不可用：%2").arg(DbusService::serviceName, problem));
    // The window shows itself; any other command of this start runs as if
    // handed over by a later one.
    if (command != QLatin1String("show"))
        window.runCommand(command);
    return application.exec();
}
