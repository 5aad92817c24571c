#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// A command-line tool run as a script runs it: its input written and closed,
// its exit code and both outputs collected.
namespace testSupport {

struct Run {
    int status = -1; // -1: it crashed
    QString out;
    QString err;
};

// `during` runs once the tool has started, before its input is closed.
inline Run run(const QString& program, const QStringList& arguments, const QByteArray& input = {},
               const std::function<void(QProcess&)>& during = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        qFatal("%s did not start", qPrintable(program));
    if (during)
        during(process);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(240000))
        qFatal("%s did not finish", qPrintable(program));
    Run r;
    r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

inline QVector<QJsonObject> jsonLines(const QString& out) {
    QVector<QJsonObject> objects;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
        objects << QJsonDocument::fromJson(line.toUtf8()).object();
    return objects;
}

} // namespace testSupport
