#include "batch/batchFormat.h"

#include "core/safeText.h"
#include "layout/layoutJson.h"
#include "layout/layoutText.h"
#include "recognizer/recognitionJson.h"

#include <QJsonDocument>

namespace batchFormat {

namespace {

// Tabs and line breaks inside a field would split it: they are written as
// \t, \n and \r, a backslash as \\, and the other characters that could
// steer a terminal as \xHH and \uHHHH, so nothing of a name is lost.
QString field(QString text) {
    text.replace(u'\\', QStringLiteral("\\\\"));
    return safeText::name(text);
}

// QJsonDocument escapes C0 controls only: DEL, C1 controls and the bidi
// marks would reach a terminal raw, or be dropped from a name. Written as
// JSON's own escapes they stay what they were; they occur only in strings.
QString jsonLine(const QString& compact) {
    QString out;
    out.reserve(compact.size());
    for (const QChar c : compact) {
        const char16_t u = c.unicode();
        if (safeText::steers(u))
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace

std::optional<Format> formatFromName(const QString& name) {
    if (name == QStringLiteral("text"))
        return Format::text;
    if (name == QStringLiteral("json"))
        return Format::json;
    if (name == QStringLiteral("tsv"))
        return Format::tsv;
    return std::nullopt;
}

QString suffix(Format format) {
    switch (format) {
    case Format::json:
        return QStringLiteral(".json");
    case Format::tsv:
        return QStringLiteral(".tsv");
    case Format::text:
        break;
    }
    return QStringLiteral(".txt");
}

QJsonObject json(const batchRun::Result& result, ids::Layout layout) {
    recognitionJson::Facts facts;
    facts.file = result.item.name;
    facts.engine = result.engine;
    facts.lines = result.ok() ? result.lines : LineList();
    facts.error = result.error;
    facts.started = result.started;
    facts.seconds = result.seconds;
    facts.reader = result.reader;
    facts.leftMachine = result.leftMachine;
    QJsonObject object = recognitionJson::compose(facts);
    layoutJson::add(object, facts.lines, layout);
    if (result.item.isPdfPage())
        object[QStringLiteral("page")] = result.item.page + 1;
    if (result.textLayer)
        object[QStringLiteral("textLayer")] = true;
    return object;
}

QString tsvHeader() {
    return QStringLiteral("file\tpage\tline\tx\ty\twidth\theight\tconfidence\ttext\n");
}

QString formatted(const batchRun::Result& result, Format format, ids::Layout layout) {
    QString out;
    if (format == Format::json)
        return jsonLine(QString::fromUtf8(
                   QJsonDocument(json(result, layout)).toJson(QJsonDocument::Compact))) +
               u'\n';
    if (!result.ok())
        return out;
    if (format == Format::text)
        return layoutText::text(result.lines, layout) + u'\n';
    const QString page =
        result.item.isPdfPage() ? QString::number(result.item.page + 1) : QString();
    for (int i = 0; i < result.lines.size(); ++i) {
        const LineRecord& line = result.lines[i];
        QStringList row{field(result.item.name), page, QString::number(i + 1)};
        if (line.box.isNull())
            row << QString() << QString() << QString() << QString();
        else
            row << QString::number(line.box.x()) << QString::number(line.box.y())
                << QString::number(line.box.width()) << QString::number(line.box.height());
        row << (line.confidence < 0 ? QString() : QString::number(line.confidence, 'f', 3))
            << field(line.words);
        out += row.join(u'\t') + u'\n';
    }
    return out;
}

QString all(const QVector<batchRun::Result>& results, Format format, ids::Layout layout) {
    QString content = format == Format::tsv ? tsvHeader() : QString();
    for (const batchRun::Result& result : results) {
        if (format == Format::text)
            content += QStringLiteral("==> %1 <==\n").arg(result.item.shownName());
        content += formatted(result, format, layout);
    }
    return content;
}

} // namespace batchFormat
