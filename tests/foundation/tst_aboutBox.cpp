// The about box names the licence of every component Veldra ships or uses,
// and shows the package's copyright file as it is installed; the file names
// the same components.
#include "tests/support/testMain.h"
#include "ui/aboutBox.h"
#include "ui/licenceNotices.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

class AboutBoxTest : public QObject {
    Q_OBJECT

private slots:
    void namesEveryLicence() {
        QFile source(QStringLiteral(VELDRA_SOURCE_DIR "/app/copyright"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QString copyright = QString::fromUtf8(source.readAll());

        QString table, notices;
        int pages = 0;
        // Queued before the box opens, because the call below has to return with the texts already
        // read: the box's event loop runs this, and accept() ends it.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QDialog*>(w); box && box->isVisible()) {
                    table = box->findChild<QLabel*>(QStringLiteral("licences"))->text();
                    notices =
                        box->findChild<QPlainTextEdit*>(QStringLiteral("notices"))->toPlainText();
                    pages = box->findChild<QTabWidget*>()->count();
                    box->accept();
                }
        });
        showAboutBox(nullptr);
        QCOMPARE(pages, 2);
        QCOMPARE(notices, copyright);
        QVERIFY(table.contains(licenceNotices::ownLicence()));
        const QStringList required = {QStringLiteral("ONNX Runtime"), QStringLiteral("PP-OCR"),
                                      QStringLiteral("Tesseract"), QStringLiteral("ZXing"),
                                      QStringLiteral("Qt 5")};
        for (const QString& name : required)
            QVERIFY2(table.contains(name), qPrintable(name));
        for (const licenceNotices::Component& c : licenceNotices::components()) {
            QVERIFY2(table.contains(c.licence.toHtmlEscaped()), qPrintable(c.name));
            // The copyright file holds each one, holder and licence.
            QVERIFY2(copyright.contains(c.holder), qPrintable(c.holder));
            QVERIFY2(copyright.contains(c.licence), qPrintable(c.licence));
        }
    }
};

VELDRA_TEST_MAIN_WITH(AboutBoxTest, [] {})
#include "tst_aboutBox.moc"
