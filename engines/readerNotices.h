#pragma once

#include <QString>

// What the offline readers tell the user beside their text (a reader passed
// over, a package to install), each cause once per run: the status bar
// would otherwise repeat it after every recognition.
namespace readerNotices {

// Keeps `reason` for take() unless it was given before.
void note(const QString& reason);

// The reason kept since the last call, or nothing.
QString take();

} // namespace readerNotices
