#pragma once

#include <QString>

namespace lingoRelay {
struct Outcome;
}

// What the user is told of a failed translation: which service failed and
// why, for each service that 自动 tried. Google alone keeps its classic
// "谷歌翻译失败，请检查网络连接" as the headline.
namespace translationFailure {

// The box's title, shown with the error icon.
inline const QString title = QStringLiteral("翻译失败");

// The box's text: a headline naming the service (or 自动 and how many were
// tried), then a line per service with its cause.
QString message(const lingoRelay::Outcome& outcome);

// One line for a status bar or an overlay: the service and its cause
// (several: the first and how many more failed).
QString brief(const lingoRelay::Outcome& outcome);

} // namespace translationFailure
