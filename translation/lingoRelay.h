#pragma once

#include "identifiers/direction.h"
#include "identifiers/language.h"
#include "identifiers/translationService.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <chrono>
#include <optional>

class FailureReport;

// Translation as the windows and the command line use it: between two
// languages, through one service or automatically down the list of them, and
// the directions the main window offers.
namespace lingoRelay {

// Source, "→" (U+2192), target. The labels say "英文" where the table says "英语".
extern const QStringList tranSetup;
// The same directions as pairs of languages, in the same order.
const QVector<ids::Direction>& offeredDirections();

inline const QString failureText = QStringLiteral("谷歌翻译失败，请检查网络连接");

// One translation, down the whole list of services, ends within this.
constexpr std::chrono::seconds translationLimit{60};
// Longer texts are refused before anything is sent (counted in UTF-16 units).
constexpr int maximumLength = 100000;

struct Outcome {
    bool ok = false;
    bool cancelled = false;
    QString text;           // the translation when ok
    QStringList paragraphs; // translateParagraphs(): one per paragraph given, when ok
    QString service;        // the service that answered; empty when none was needed
    double seconds = 0;     // from the call to its end
    QStringList causes;     // when not ok: a line per service tried ("名称：原因"), or one
    QString cause;          // the causes, a line each
    // With 自动检测: the language found from the text's scripts, or none when
    // the script left it open (Latin letters) and the service was to find it.
    std::optional<ids::Language> detected;
    // The language translated into: the one asked for, unless 自动检测 found
    // the text already in it (then 中文 text goes into 英语, other text into
    // 中文).
    ids::Language target = ids::Language::zh;
};

// Translates `str` from `source` (none: 自动检测) to `target` (translation
// languages: those with a translationLabel) through `service`, within translationLimit, under
// the calling thread's core::Operation when one is bound (so it can be
// cancelled). The lines of each run between blank
// lines are joined into paragraphs first (translation::paragraphs), and the
// translation has a line per paragraph, with the blank lines kept. Shows
// nothing, never throws; any thread.
Outcome translate(const QString& str, ids::TranslationSource source, ids::Language target,
                  ids::TranslationService service = ids::TranslationService::automatic);

// The same for paragraphs already joined: outcome.paragraphs has one
// translation per paragraph, in order (blank ones stay as they are), and
// outcome.text those joined by line breaks.
Outcome translateParagraphs(const QStringList& paragraphs, ids::TranslationSource source,
                            ids::Language target,
                            ids::TranslationService service = ids::TranslationService::automatic);

// What 自动检测 found, for a status line: "自动检测：中文→英语"; empty when it
// found nothing or was not asked.
QString detectionNote(const Outcome& outcome);

// failureText, and under "原因：" the outcome's causes.
QString failureMessage(const Outcome& outcome);

// A failed translation as the user is told it: an error, failureMessage().
void reportFailure(FailureReport& report, const Outcome& outcome);

// translate(), its failure reported (reportFailure) before it returns: the
// command line's translation.
Outcome translateReported(const QString& str, ids::TranslationSource source, ids::Language target,
                          FailureReport& report,
                          ids::TranslationService service = ids::TranslationService::automatic);

// translateReported() between two languages named exactly as the keys of
// tongueTable::language ("英语", "中文"); on failure (a name the table lacks
// among them) it reports the error, waits for that to end and returns
// failureText.
QString googleTranEn2Cn(const QString& str, const QString& srcLanguage, const QString& distLanguage,
                        FailureReport& report,
                        ids::TranslationService service = ids::TranslationService::automatic);

} // namespace lingoRelay
