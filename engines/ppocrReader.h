#pragma once

#include "engines/lineList.h"
#include "engines/ppocrText.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

class QImage;

// The PP-OCR reader: the DB text detector and the CRNN recogniser (PP-OCRv4
// mobile, Chinese and English) run in this process through ONNX Runtime. The
// models are loaded once; reads on several threads run side by side.
namespace ppocrReader {

// The model files: the detector, the recogniser, its characters and the
// text-direction classifier.
inline const QStringList modelFiles{
    QStringLiteral("ch_PP-OCRv4_det_infer.onnx"), QStringLiteral("ch_PP-OCRv4_rec_infer.onnx"),
    QStringLiteral("ppocr_keys_v1.txt"), QStringLiteral("ch_ppocr_mobile_v2.0_cls_infer.onnx")};

// The reader cannot be used: a model file is missing or unreadable, or this
// build has no PP-OCR. The message says which, in words for the user.
class Unavailable : public std::runtime_error {
public:
    explicit Unavailable(const QString& message);
    QString message() const;
};

// $VELDRA_PPOCR_DIR, else share/veldra/ppocr beside the program's bin folder
// (the installed layout, mirrored by the build tree).
QString modelFolder();

// Loads the models from modelFolder() unless they are loaded from there.
// Blocks; any thread. Throws Unavailable; a failed folder is not tried again
// until the folder changes.
void load();

bool isLoaded();

// The lines of a picture as found, each with its box in picture pixels and
// its confidence, columns read turned to lie as rows; loads the models
// first. The detector reads large pictures in overlapping tiles; the lines
// are read from the picture itself, and lines read unsurely once more upside
// down when the direction classifier takes them to be. Stops within a
// fraction of a second when the core::Operation bound to this thread is
// cancelled or runs out of time, throwing its core::Stopped. Throws
// Unavailable, or std::invalid_argument for a null picture.
QVector<ppocrText::Line> readLines(const QImage& picture);

// Completes the lines of `picture` that PP-OCR cannot read for their script:
// fills in the text of unread ones (clearing `unread`) or replaces a reading.
using Reread = std::function<void(const QImage& picture, QVector<ppocrText::Line>& lines)>;

// readLines() in reading order, the pieces of a row joined into one line,
// columns in bands right to left. A picture mostly read upside down is
// ordered as it reads; one that reads unsurely with its lines standing is
// read once more, turned the way the classifier takes them to read.
// `reread`, when given, sees the lines of the reading kept, with the boxes
// the recogniser found but could not read (`unread`), in the picture as
// turned for it, before they are ordered; lines still unread are dropped.
// A page whose lines stand because it is on its side is read turned, as
// rows; `upright`, when given, tells its characters from those of columns
// where the direction classifier cannot (see engines/ppocrPageTurn.h).
// The turn, in degrees clockwise, that brings the characters of a picture
// upright, 0 when unsure (an orientation detection the caller has).
using UprightTurn = std::function<int(const QImage& picture)>;

QVector<ppocrText::Line> read(const QImage& picture, const Reread& reread = {},
                              const UprightTurn& upright = {});

// Where the last read() on this thread spent its time, in nanoseconds.
struct Timing {
    qint64 load = 0;
    qint64 detect = 0;
    qint64 recognise = 0;
    int lines = 0;      // lines given to the recogniser
    int reread = 0;     // pieces read again at another width or upside down
    int classified = 0; // lines given to the direction classifier
    int turns = 0;      // readings of the picture turned
};
Timing lastTiming();

} // namespace ppocrReader
