#pragma once

#include <QByteArray>

// Whether a picture file's bytes reach the end its format marks. The image
// readers decode a cut-off JPEG (and some others) without an error, filling
// the rest with grey, so a half picture would pass for a whole one.
namespace pictureEnds {

// False only when the format's own structure shows bytes missing; true for
// complete files and for formats this does not know.
bool complete(const QByteArray& bytes, const QByteArray& format);

} // namespace pictureEnds
