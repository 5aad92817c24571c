#include "recognizer/recognitionJson.h"

#include "recognizer/ocr.h"

#include <QJsonValue>

namespace recognitionJson {

namespace {

QJsonValue boxOf(const QRect& b) {
    if (b.isNull())
        return QJsonValue();
    return QJsonObject{{QStringLiteral("x"), b.x()},
                       {QStringLiteral("y"), b.y()},
                       {QStringLiteral("width"), b.width()},
                       {QStringLiteral("height"), b.height()}};
}

} // namespace

QJsonArray lines(const LineList& lines) {
    QJsonArray out;
    for (const LineRecord& line : lines) {
        QJsonArray cells;
        for (const TextCell& cell : line.cells)
            cells.append(QJsonObject{{QStringLiteral("text"), cell.text},
                                     {QStringLiteral("box"), boxOf(cell.box)}});
        out.append(QJsonObject{
            {QStringLiteral("text"), line.words},
            {QStringLiteral("box"), boxOf(line.box)},
            {QStringLiteral("confidence"),
             line.confidence < 0 ? QJsonValue() : QJsonValue(line.confidence)},
            {QStringLiteral("fromCode"), line.fromCode},
            {QStringLiteral("block"), line.block < 0 ? QJsonValue() : QJsonValue(line.block)},
            {QStringLiteral("cells"), cells.isEmpty() ? QJsonValue() : QJsonValue(cells)},
        });
    }
    return out;
}

QJsonObject compose(const Facts& facts) {
    QJsonObject object;
    if (!facts.file.isEmpty())
        object[QStringLiteral("file")] = facts.file;
    object[QStringLiteral("engine")] = ids::labelOf(facts.engine);
    object[QStringLiteral("engineId")] = ids::idOf(facts.engine);
    if (!facts.error.isEmpty())
        object[QStringLiteral("error")] = facts.error;
    object[QStringLiteral("lines")] = lines(facts.lines);
    if (facts.started) {
        object[QStringLiteral("seconds")] = facts.seconds;
        if (facts.reader)
            object[QStringLiteral("reader")] = ids::labelOf(*facts.reader);
    }
    object[QStringLiteral("leftMachine")] = facts.leftMachine;
    return object;
}

namespace {

bool anyText(const LineList& lines) {
    for (const LineRecord& line : lines)
        if (!line.words.trimmed().isEmpty())
            return true;
    return false;
}

} // namespace

QJsonObject fromRecognition(const recognizer::Recognition& recognition, const QString& file) {
    Facts facts;
    facts.file = file;
    facts.engine = recognition.engine;
    facts.started = !recognition.tooSmall && recognition.seconds > 0;
    facts.seconds = recognition.seconds;
    facts.reader = recognition.reader;
    facts.leftMachine = recognition.leftMachine;
    if (!recognition.cause.isEmpty())
        facts.error = recognition.cause;
    else if (recognition.tooSmall)
        facts.error = tooSmallResult().front().words;
    else if (!anyText(recognition.lines))
        facts.error = QStringLiteral("未识别到文字");
    else
        facts.lines = recognition.lines;
    return compose(facts);
}

} // namespace recognitionJson
