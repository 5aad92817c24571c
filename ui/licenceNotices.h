#pragma once

#include <QString>
#include <QVector>

// What Veldra is made of and under which licences, for the about box: the
// components shipped in the package and the Debian packages it uses, and the
// package's Debian copyright file itself, compiled in so that the window and
// the file never disagree.
namespace licenceNotices {

struct Component {
    QString name;
    QString holder;
    QString licence;
    bool shipped; // inside Veldra's package, not a Debian package of its own
};

// Veldra's own licence, as the copyright file states it.
QString ownLicence();
const QVector<Component>& components();
// app/copyright, as installed in the package's doc folder.
QString copyrightText();
// Where the installed package keeps it; empty when not installed.
QString copyrightPath();

} // namespace licenceNotices
