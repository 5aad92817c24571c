#pragma once

// Qt's own texts (the standard buttons, the file dialog, the text areas'
// context menus) in Chinese, as the rest of the program speaks: Debian's
// qttranslations5-l10n catalogues. Once per process; without them Qt's
// English stays and nothing else changes.
namespace qtChinese {

// Whether the catalogue was loaded (now or before).
bool install();

} // namespace qtChinese
