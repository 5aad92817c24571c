/*
 * Loads Qt's Chinese catalogue and installs it on the application object, which must exist first.
 */
#include "ui/qtChinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace qtChinese {

bool install() {
    // Set only after a successful install, so a failed call can be tried again while later calls
    // return at once.
    static QTranslator* installed = nullptr;
    if (installed)
        return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    // qt_zh_CN gathers qtbase's catalogue and the others Qt's modules use.
    if (!translator->load(QStringLiteral("qt_zh_CN"),
                          QLibraryInfo::location(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

} // namespace qtChinese
