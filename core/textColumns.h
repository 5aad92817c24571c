#pragma once

#include <QString>

// Text laid out in character cells, as terminals and monospaced editors show
// it: East Asian wide characters take two cells.
namespace textColumns {

bool wide(uint code);

// The cells `text` takes.
int columns(const QString& text);

} // namespace textColumns
