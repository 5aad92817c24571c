#include "ui/licenceNotices.h"

#include "ui/copyrightText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace licenceNotices {

QString ownLicence() {
    return QStringLiteral("作者尚未声明许可证");
}

const QVector<Component>& components() {
    static const QVector<Component> list = {
        {QStringLiteral("ONNX Runtime"), QStringLiteral("Microsoft Corporation"),
         QStringLiteral("MIT"), true},
        {QStringLiteral("PP-OCR 模型"), QStringLiteral("PaddlePaddle Authors"),
         QStringLiteral("Apache-2.0"), true},
        {QStringLiteral("Qt 5"), QStringLiteral("The Qt Company Ltd."),
         QStringLiteral("LGPL-3 or GPL-2"), false},
        {QStringLiteral("Tesseract OCR"), QStringLiteral("Hewlett-Packard, Google"),
         QStringLiteral("Apache-2.0"), false},
        {QStringLiteral("Leptonica"), QStringLiteral("Dan Bloomberg"),
         QStringLiteral("BSD-2-clause"), false},
        {QStringLiteral("ZXing-C++"), QStringLiteral("ZXing authors"), QStringLiteral("Apache-2.0"),
         false},
        {QStringLiteral("libcurl"), QStringLiteral("Daniel Stenberg"), QStringLiteral("curl"),
         false},
        {QStringLiteral("cpp-httplib"), QStringLiteral("Yuji Hirose"),
         QStringLiteral("Expat (MIT)"), false},
        {QStringLiteral("OpenSSL"), QStringLiteral("The OpenSSL Project Authors"),
         QStringLiteral("Apache-2.0"), false},
    };
    return list;
}

QString copyrightText() {
    return QString::fromUtf8(copyrightFile);
}

QString copyrightPath() {
    // The installed layout keeps the doc folder in the same place relative
    // to the program, under /usr as under another prefix.
    const QString path = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                         QStringLiteral("/" VELDRA_DOC_FROM_BIN "/copyright"));
    return QFileInfo::exists(path) ? path : QString();
}

} // namespace licenceNotices
