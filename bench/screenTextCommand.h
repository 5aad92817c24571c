#pragma once

#include "screenTextPictures.h"

#include <QString>

// The `tesseract` command as its users run it: the whole process on the
// picture's file, for the screen-text bench.
namespace screenTextCommand {

// The reader's name in the bench's table and on its command line.
inline const QString name = QStringLiteral("tesseract-command");

// The command's lines, without blank ones and with Chinese joined as the
// in-process reader joins it; empty when the command fails.
QString read(const screenTextPictures::Picture& p);

} // namespace screenTextCommand
