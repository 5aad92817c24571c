/*
 * Cleans text and JSON for callers outside the program: the object overload passes each value to
 * safeValue, which calls back into it for inner objects, so strings at any depth end in the string
 * overload.
 */
#include "remote/answerText.h"

#include "core/safeText.h"
#include "core/secretMask.h"

#include <QJsonArray>

namespace answerText {

namespace {

QJsonValue safeValue(const QJsonValue& value) {
    if (value.isString())
        return safe(value.toString());
    if (value.isObject())
        return safe(value.toObject());
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& each : value.toArray())
            out.append(safeValue(each));
        return out;
    }
    // Numbers, booleans and null hold no text and pass unchanged.
    return value;
}

} // namespace

QString safe(const QString& text) {
    return secretMask::apply(safeText::shown(text));
}

QJsonObject safe(const QJsonObject& json) {
    QJsonObject out;
    for (auto it = json.constBegin(); it != json.constEnd(); ++it)
        out.insert(it.key(), safeValue(it.value()));
    return out;
}

} // namespace answerText
