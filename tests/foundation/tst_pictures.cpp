// The compiled-in pictures and their resource paths.
#include "resources/pictures.h"
#include "tests/support/testMain.h"

#include <QDir>
#include <QImage>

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
};

VELDRA_TEST_MAIN_WITH(PicturesTest, registerPictures)
#include "tst_pictures.moc"
