// Shows one translation overlay, as the program would, for tests that look
// at it from outside (a Wayland session, a screenshot by the compositor).
//
//   overlayDriver X Y WIDTH HEIGHT TRANSLATION [--pin]
//
// The region is in global logical pixels, its picture a plain light ground.
// Prints "shown" once the overlay is on screen and "closed" when it closes,
// then exits; exits with status 1 when it was not shown within 20 seconds.
#include "overlay/translationOverlay.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6)
        return 2;
    const QRect region(args.at(1).toInt(), args.at(2).toInt(), args.at(3).toInt(),
                       args.at(4).toInt());
    QImage picture(region.size(), QImage::Format_RGB32);
    picture.fill(QColor(250, 250, 245));
    auto* overlay = new overlay::TranslationOverlay(region, picture);
    overlay->setOriginal({QStringLiteral("The quick brown fox")});
    overlay->setTranslation({args.at(5)});
    QObject::connect(overlay, &overlay::TranslationOverlay::closed, [] {
        std::printf("closed\n");
        std::fflush(stdout);
        QTimer::singleShot(100, qApp, &QCoreApplication::quit);
    });
    overlay->present();
    if (args.contains(QStringLiteral("--pin")))
        overlay->pin();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (overlay->windowHandle() && overlay->windowHandle()->isExposed()) {
            poll.stop();
            // One more frame for the compositor to show what was painted.
            QTimer::singleShot(300, [] {
                std::printf("shown\n");
                std::fflush(stdout);
            });
        }
    });
    poll.start(20);
    QTimer::singleShot(20000, [&] {
        if (poll.isActive())
            QCoreApplication::exit(1);
    });
    return app.exec();
}
