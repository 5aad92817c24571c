/*
 * Builds a small modal dialog of two text labels, a picture and an OK button, and returns to the
 * caller once the user has closed it.
 */
#include "ui/aboutBox.h"

#include "presets/presets.h"
#include "resources/pictures.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

void showAboutBox(QWidget* parent) {
    // Lives on the stack because exec() below blocks until the dialog closes. The widgets are its
    // children and are destroyed with it.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("关于"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* name = new QLabel(presets::appName, &dialog);
    name->setObjectName(QStringLiteral("appName"));
    auto* card = new QLabel(&dialog);
    // A picture that cannot be loaded gives a null pixmap, which leaves this label empty.
    card->setPixmap(QPixmap(followCard::cardPath));
    card->setAlignment(Qt::AlignCenter);
    auto* caption =
        new QLabel(presets::adWords + QStringLiteral("：") + presets::wechatNum, &dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(name, 0, Qt::AlignCenter);
    layout->addWidget(card, 0, Qt::AlignCenter);
    layout->addWidget(caption, 0, Qt::AlignCenter);
    layout->addWidget(buttons);
    dialog.exec();
}
