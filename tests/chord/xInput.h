#pragma once

#include <QPoint>
#include <QProcess>
#include <QStringList>

namespace testSupport {

// Presses keys through XTest (xdotool without --window), as real input would:
// each argument is one press-and-release, "ctrl+alt+a" a combination.
// Returns once the server has taken the events.
inline bool pressKeys(const QStringList& keys) {
    return QProcess::execute(QStringLiteral("xdotool"),
                             QStringList{QStringLiteral("key")} + keys) == 0;
}

// Moves the pointer to a corner, where no test window lies, so key presses
// land on no window of ours.
inline bool parkPointer() {
    return QProcess::execute(
               QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}) == 0;
}

// Clicks the left button at a point of the screen.
inline bool clickAt(const QPoint& global) {
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(global.x()),
                              QString::number(global.y()), QStringLiteral("click"),
                              QStringLiteral("1")}) == 0;
}

} // namespace testSupport
