// The compiled-in pictures and their resource paths.
#include "resources/pictures.h"
#include "tests/support/testMain.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QSettings>

namespace {

// Where a desktop finds a desktop entry's icon (the icon theme rules): an
// absolute path as it stands, else a theme folder under a data folder, else
// the pixmaps folder of /usr.
QString findIcon(const QString& icon, const QString& dataDir) {
    if (QDir::isAbsolutePath(icon))
        return QFileInfo::exists(icon) ? icon : QString();
    QDirIterator themes(dataDir + QStringLiteral("/icons/hicolor"), {icon + QStringLiteral(".png")},
                        QDir::Files, QDirIterator::Subdirectories);
    if (themes.hasNext())
        return themes.next();
    const QString pixmap = QStringLiteral("/usr/share/pixmaps/") + icon + QStringLiteral(".png");
    return QFileInfo::exists(pixmap) ? pixmap : QString();
}

} // namespace

static void registerPictures() {
    img::setUp();
    followCard::setUp();
}

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void bothExistSideBySide() {
        QVERIFY(QFile::exists(QStringLiteral(":/img/tubiao.png")));
        QVERIFY(QFile::exists(QStringLiteral(":/img/followCard.jpg")));
        QStringList listing = QDir(QStringLiteral(":/img")).entryList();
        listing.sort();
        QCOMPARE(listing, (QStringList{"followCard.jpg", "tubiao.png"}));
    }

    void icon() {
        const QImage icon(img::iconPath);
        QCOMPARE(icon.size(), QSize(143, 148));
        QVERIFY(icon.hasAlphaChannel());
        for (const QPoint p : {QPoint(0, 0), QPoint(142, 0), QPoint(0, 147), QPoint(142, 147)})
            QCOMPARE(qAlpha(icon.pixel(p)), 0);
        QCOMPARE(icon.dotsPerMeterX(), 3780);
    }

    void card() {
        const QImage card(followCard::cardPath);
        QCOMPARE(card.size(), QSize(97, 97));
        QVERIFY(!card.hasAlphaChannel());
    }

    // Installed under another prefix than /usr (as /usr/local), the desktop
    // entry still finds the program's icon.
    void installedDesktopEntryFindsIcon() {
        QTemporaryDir prefix;
        QCOMPARE(QProcess::execute(QStringLiteral(VELDRA_CMAKE),
                                   {QStringLiteral("--install"), QStringLiteral(VELDRA_BUILD_DIR),
                                    QStringLiteral("--prefix"), prefix.path(),
                                    QStringLiteral("--component"), QStringLiteral("desktop")}),
                 0);
        const QString entry = prefix.filePath(QStringLiteral("share/applications/veldra.desktop"));
        QVERIFY(QFileInfo::exists(entry));
        QSettings desktop(entry, QSettings::IniFormat);
        const QString icon = desktop.value(QStringLiteral("Desktop Entry/Icon")).toString();
        QVERIFY(!icon.isEmpty());
        const QString found = findIcon(icon, prefix.filePath(QStringLiteral("share")));
        QVERIFY2(!found.isEmpty(), qPrintable(icon));
        QCOMPARE(QImage(found), QImage(img::iconPath));
    }
};

VELDRA_TEST_MAIN_WITH(PicturesTest, registerPictures)
#include "tst_pictures.moc"
