#pragma once

#include <QString>

// PP-OCR sets a space where monospaced type leaves room around narrow marks:
// "nss_setgrent (int) ;", "( void)", "0. * /". In a line of program code
// (translation::codeLike) a space before ; , ) ] and after ( [ is taken out,
// and the comment marks "* /" and "/ *" are closed up; spaces that code has
// ("towctrans_l (wint_t", "x = (a)") stay, and so does indentation. Other
// lines are left as they are.
namespace codeSpacing {

// `line` mended where `code` says it is a line of code.
QString mended(const QString& line, bool code);

} // namespace codeSpacing
