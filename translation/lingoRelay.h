#pragma once

#include <QString>
#include <QStringList>

#include <utility>

// One translation through the Google Translate web service, named by the
// Chinese language names of tongueTable::language, and the direction labels
// the main window offers.
namespace lingoRelay {

// Source, "→" (U+2192), target. The labels say "英文" where the table says "英语".
extern const QStringList tranSetup;

inline const QString failureText = QStringLiteral("谷歌翻译失败，请检查网络连接");

// Translates `str` from `srcLanguage` to `distLanguage` (keys of
// tongueTable::language). Never throws: on any failure it shows an error box
// with no owner, waits for it to close and returns failureText.
QString googleTranEn2Cn(const QString& str, const QString& srcLanguage,
                        const QString& distLanguage);

// The two language names of a direction label, as keys of the table:
// "英文→中文" gives {"英语", "中文"}. A label without one arrow gives names
// the table lacks, so the translation fails the usual way.
std::pair<QString, QString> directionLanguages(const QString& label);

} // namespace lingoRelay
