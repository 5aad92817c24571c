#pragma once

#include "engines/lineList.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <chrono>
#include <memory>
#include <stdexcept>

// PDF pages as a batch reads them (poppler): each page rendered at the
// resolution the reader needs, and the page's own text where it has some.
namespace pdfPages {

// The largest page side PDF itself allows, in points (200 inches). A page
// beyond it is refused: it renders into a useless picture of the largest
// size, at great cost.
constexpr double maximumPageSide = 14400;

// How long one page may take to render or give its text: a page can hold
// any amount of drawing in a few bytes. 60 s unless set (veldra-ocr
// --timeout sets it with the recognition's).
void setRenderLimit(std::chrono::seconds limit);

// Text of 10 to 12 points comes out 28 to 33 pixels high: what both offline
// readers read best, and a scan's usual resolution.
constexpr int renderDpi = 200;

struct Source {
    QString name;                           // as shown in messages
    QByteArray nativePath;                  // the file, when `data` is null
    std::shared_ptr<const QByteArray> data; // the PDF's bytes (standard input)
};

struct Opened {
    int pages = 0;
    QString problem; // why it cannot be read (damaged, locked by a password); empty when it can
};

Opened open(const Source& source);

struct Page {
    QImage picture; // the page as rendered
    // The page's own text, a line each, with boxes in the picture's pixels;
    // empty when the page has none (a scan).
    LineList text;
    // The text covers the page's ink (inkCoverage): it is the page's whole
    // text. Otherwise (none, or a page number stamped on a scan) the reader
    // reads the page.
    bool textCovers = false;
    int dpi = renderDpi;
};

// How many pixels page `index` renders into; 0 when it cannot be read.
qint64 pixels(const Source& source, int index);

// Page `index` (from 0). Throws std::runtime_error naming the cause.
Page read(const Source& source, int index);

} // namespace pdfPages
