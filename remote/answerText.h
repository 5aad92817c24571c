#pragma once

#include <QJsonObject>
#include <QString>

// What goes back to another program (an HTTP answer, a D-Bus reply or
// error) is made safe as everything shown to the user is: texts from outside
// in it (a file's name, an option echoed, a service's cause) lose their
// control characters and direction overrides, and no configured key shows.
namespace answerText {

QString safe(const QString& text);
// Every text in the object, its arrays and inner objects.
QJsonObject safe(const QJsonObject& json);

} // namespace answerText
