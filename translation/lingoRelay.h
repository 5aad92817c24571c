#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <utility>

class FailureReport;

// Translation as the windows and the command line use it: texts named by the
// Chinese language names of tongueTable::language, a service chosen by name
// or automatically, and the direction labels the main window offers.
namespace lingoRelay {

// Source, "→" (U+2192), target. The labels say "英文" where the table says "英语".
extern const QStringList tranSetup;

inline const QString failureText = QStringLiteral("谷歌翻译失败，请检查网络连接");

// The automatic choice: the configured services, then the keyless ones.
inline const QString autoService = QStringLiteral("自动");

// One translation, down the whole list of services, ends within this.
constexpr std::chrono::seconds translationLimit{60};
// Longer texts are refused before anything is sent (counted in UTF-16 units).
constexpr int maximumLength = 100000;

// autoService, then every service by its name.
QStringList serviceChoices();

struct Outcome {
    bool ok = false;
    bool cancelled = false;
    QString text;           // the translation when ok
    QStringList paragraphs; // translateParagraphs(): one per paragraph given, when ok
    QString service;        // the service that answered; empty when none was needed
    double seconds = 0;     // from the call to its end
    QStringList causes;     // when not ok: a line per service tried ("名称：原因"), or one
    QString cause;          // the causes, a line each
};

// Translates `str` from `srcLanguage` to `distLanguage` (keys of
// tongueTable::language) through `service` (a name of serviceChoices()),
// within translationLimit, under the calling thread's core::Operation when
// one is bound (so it can be cancelled). The lines of each run between blank
// lines are joined into paragraphs first (translation::paragraphs), and the
// translation has a line per paragraph, with the blank lines kept. Shows
// nothing, never throws; any thread.
Outcome translate(const QString& str, const QString& srcLanguage, const QString& distLanguage,
                  const QString& service = autoService);

// The same for paragraphs already joined: outcome.paragraphs has one
// translation per paragraph, in order (blank ones stay as they are), and
// outcome.text those joined by line breaks.
Outcome translateParagraphs(const QStringList& paragraphs, const QString& srcLanguage,
                            const QString& distLanguage, const QString& service = autoService);

// failureText, and under "原因：" the outcome's causes.
QString failureMessage(const Outcome& outcome);

// A failed translation as the user is told it: an error, failureMessage().
void reportFailure(FailureReport& report, const Outcome& outcome);

// translate(); on failure it reports the error, waits for that to end and
// returns failureText.
QString googleTranEn2Cn(const QString& str, const QString& srcLanguage, const QString& distLanguage,
                        FailureReport& report, const QString& service = autoService);

// The two language names of a direction label, as keys of the table:
// "英文→中文" gives {"英语", "中文"}. A label without one arrow gives names
// the table lacks, so the translation fails the usual way.
std::pair<QString, QString> directionLanguages(const QString& label);

} // namespace lingoRelay
