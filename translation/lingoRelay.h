#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <utility>

class FailureReport;

// One translation through the Google Translate web service, named by the
// Chinese language names of tongueTable::language, and the direction labels
// the main window offers.
namespace lingoRelay {

// Source, "→" (U+2192), target. The labels say "英文" where the table says "英语".
extern const QStringList tranSetup;

inline const QString failureText = QStringLiteral("谷歌翻译失败，请检查网络连接");

// One translation, however many requests it takes, ends within this.
constexpr std::chrono::seconds translationLimit{60};
// Longer texts are refused before anything is sent (counted in UTF-16 units).
constexpr int maximumLength = 100000;

struct Outcome {
    bool ok = false;
    bool cancelled = false;
    QString text;  // the translation when ok
    QString cause; // why not, in Chinese, when not ok
};

// Translates `str` from `srcLanguage` to `distLanguage` (keys of
// tongueTable::language) within translationLimit, under the calling thread's
// http::Operation when one is bound (so it can be cancelled). Shows nothing,
// never throws.
Outcome translate(const QString& str, const QString& srcLanguage, const QString& distLanguage);

// A failed translation as the user is told it: an error (failureText with
// the cause under it).
void reportFailure(FailureReport& report, const Outcome& outcome);

// translate(); on failure it reports the error, waits for that to end and
// returns failureText.
QString googleTranEn2Cn(const QString& str, const QString& srcLanguage, const QString& distLanguage,
                        FailureReport& report);

// The two language names of a direction label, as keys of the table:
// "英文→中文" gives {"英语", "中文"}. A label without one arrow gives names
// the table lacks, so the translation fails the usual way.
std::pair<QString, QString> directionLanguages(const QString& label);

} // namespace lingoRelay
