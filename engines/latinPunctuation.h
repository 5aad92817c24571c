#pragma once

#include <QString>

// PP-OCR's recogniser learnt its punctuation from Chinese text: beside Latin
// text it often gives the full-width forms ("file，which", "if（it ！= 0）")
// and drops the space after a comma. Between two characters that are not
// Chinese (other marks passed over; at a line's end, in a line without
// Chinese), the full-width forms of , ; : ! ? ( ) [ ] are given back in
// ASCII, with the space a comma, semicolon or colon takes before a letter.
// Chinese text and its punctuation are left as they are.
namespace latinPunctuation {

QString mended(const QString& line);

} // namespace latinPunctuation
