#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace testSupport {

// Where Debian puts Tesseract's language data.
inline const QString debianTessdata = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");

// Whether this machine has Tesseract's data for `language` ("jpn").
inline bool tessdataInstalled(const QString& language) {
    return QFile::exists(debianTessdata + u'/' + language + QStringLiteral(".traineddata"));
}

// A Tesseract data folder holding only the languages a test names, linked
// from Debian's, so that the test sees the same languages whatever else the
// machine has installed. A language the machine lacks is left out:
// tessdataInstalled() tells the test beforehand.
class TessdataFolder {
public:
    explicit TessdataFolder(const QStringList& languages) {
        for (const QString& language : languages)
            add(language);
    }
    // As if the package had been installed meanwhile.
    void add(const QString& language) const {
        const QString name = language + QStringLiteral(".traineddata");
        if (tessdataInstalled(language))
            QFile::link(debianTessdata + u'/' + name, m_dir.filePath(name));
    }
    QString path() const { return m_dir.path(); }
    // Points TESSDATA_PREFIX here, for this process and the programs it starts.
    void use() const { qputenv("TESSDATA_PREFIX", m_dir.path().toLocal8Bit()); }

private:
    QTemporaryDir m_dir;
};

} // namespace testSupport
