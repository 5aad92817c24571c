#include "ui/aboutBox.h"

#include "presets/presets.h"
#include "resources/pictures.h"
#include "ui/licenceNotices.h"
#include "ui/textMeasure.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The components and their licences, as a small table.
QString componentTable() {
    // Called once per table: true picks the components shipped in the package, false the Debian
    // packages it uses. The fields are escaped because the label renders HTML; a holder written "X
    // <y>" would otherwise lose its second part as a tag.
    auto rows = [](bool shipped) {
        QString out;
        for (const licenceNotices::Component& c : licenceNotices::components())
            if (c.shipped == shipped)
                out += QStringLiteral("<tr><td>%1</td><td>&nbsp;%2&nbsp;</td><td>%3</td></tr>")
                           .arg(c.name.toHtmlEscaped(), c.licence.toHtmlEscaped(),
                                c.holder.toHtmlEscaped());
        return out;
    };
    // The one arg call fills all three places together, so a "%3" inside a row's text is not
    // replaced in turn.
    return QStringLiteral("<p>Veldra：%1</p>"
                          "<p><b>随软件包提供</b></p><table>%2</table>"
                          "<p><b>使用的 Debian 软件包</b>（版权文件各在 /usr/share/doc）</p>"
                          "<table>%3</table>")
        .arg(licenceNotices::ownLicence().toHtmlEscaped(), rows(true), rows(false));
}

} // namespace

void showAboutBox(QWidget* parent) {
    // Lives on the stack and owns the widgets below through their parents, so they are destroyed
    // with it on return.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("关于"));
    auto* layout = new QVBoxLayout(&dialog);
    // Two pages, so that the box fits a small screen at any scale.
    auto* pages = new QTabWidget(&dialog);
    pages->setObjectName(QStringLiteral("aboutPages"));
    // The stretch gives spare height to the pages and leaves the button row at its own height.
    layout->addWidget(pages, 1);

    auto* about = new QWidget(pages);
    auto* aboutLayout = new QVBoxLayout(about);
    auto* name = new QLabel(presets::appName, about);
    name->setObjectName(QStringLiteral("appName"));
    auto* card = new QLabel(about);
    // A picture that cannot be loaded gives a null pixmap: the card is blank and the rest of the
    // page still shows.
    card->setPixmap(QPixmap(followCard::cardPath));
    card->setAlignment(Qt::AlignCenter);
    auto* caption = new QLabel(presets::adWords + QStringLiteral("：") + presets::wechatNum, about);
    // Equal stretches above and below keep the group centred vertically.
    aboutLayout->addStretch(1);
    aboutLayout->addWidget(name, 0, Qt::AlignCenter);
    aboutLayout->addWidget(card, 0, Qt::AlignCenter);
    aboutLayout->addWidget(caption, 0, Qt::AlignCenter);
    aboutLayout->addStretch(1);
    pages->addTab(about, QStringLiteral("关于"));

    auto* licences = new QWidget(pages);
    auto* licenceLayout = new QVBoxLayout(licences);
    auto* table = new QLabel(componentTable(), licences);
    table->setObjectName(QStringLiteral("licences"));
    table->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const QString installed = licenceNotices::copyrightPath();
    // An empty path only drops the file name from this caption; the text field below is filled
    // either way.
    auto* where = new QLabel(installed.isEmpty()
                                 ? QStringLiteral("软件包版权文件的全文：")
                                 : QStringLiteral("软件包版权文件 %1 的全文：").arg(installed),
                             licences);
    where->setWordWrap(true);
    // Every notice and licence text the package carries.
    auto* notices = new QPlainTextEdit(licenceNotices::copyrightText(), licences);
    notices->setObjectName(QStringLiteral("notices"));
    notices->setReadOnly(true);
    // Keeps the licence texts' own line breaks; longer lines scroll sideways.
    notices->setLineWrapMode(QPlainTextEdit::NoWrap);
    notices->setMinimumSize(textMeasure::textBlock(notices, 80, 5));
    licenceLayout->addWidget(table);
    licenceLayout->addWidget(where);
    licenceLayout->addWidget(notices, 1);
    pages->addTab(licences, QStringLiteral("许可与第三方组件"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // Runs its own event loop until Ok or Escape ends the dialog, so the caller waits here.
    dialog.exec();
}
