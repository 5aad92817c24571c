#include "app/runApp.h"

#include "settings/ini.h"
#include "ui/mainPanel.h"

#include <QApplication>

#include <memory>

int runApp(int& argc, char** argv) {
    ini::init();
    QApplication application(argc, argv);
    // After the application object, so "-style" on the command line does not last.
    QApplication::setStyle(QStringLiteral("Fusion"));
    App window;
    return application.exec();
}
