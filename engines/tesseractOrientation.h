#pragma once

class QImage;

// Tesseract's orientation detection (its "osd" data, Debian's
// tesseract-ocr-osd): which way a picture of text is turned.
namespace tesseractOrientation {

// The turn, in degrees clockwise (0, 90, 180 or 270), that brings the text
// of `grey` (8 bits a pixel, its lines scaled to the height Tesseract reads
// best) the right way up; 0 when the detection is unsure, finds too little
// text, or its data is not installed. Any thread; calls are serialised.
int uprightTurn(const QImage& grey);

// Whether the orientation data is installed in tesseractReader::dataFolder().
bool available();

} // namespace tesseractOrientation
