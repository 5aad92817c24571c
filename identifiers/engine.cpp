/*
 * Maps engines and readers to ids and labels, and engines back again. One table supplies the
 * engines' ids, order and online flag, while labels come from labelOf(), which the search by label
 * calls as well, so the two cannot drift apart.
 */
#include "identifiers/engine.h"

#include "identifiers/idRows.h"
#include "presets/presets.h"

namespace ids {

namespace {

struct EngineRow {
    Engine value;
    const char* id;
    bool online;
};

// The row order is the order of allEngines(). A new engine needs a row here and a case in
// labelOf(), where it would otherwise be labelled "Tesseract".
const EngineRow engines[] = {
    {Engine::offline, "offline", false}, {Engine::tesseract, "tesseract", false},
    {Engine::baidu, "baidu", true},      {Engine::sogou, "sogou", true},
    {Engine::tencent, "tencent", true},
};

} // namespace

QString idOf(Engine engine) {
    return QLatin1String(rows::of(engines, engine).id);
}

QString labelOf(Engine engine) {
    switch (engine) {
    case Engine::baidu:
        return presets::ocrName::baiduOcr;
    case Engine::sogou:
        return presets::ocrName::uploadReader;
    case Engine::tencent:
        return presets::ocrName::signedReader;
    case Engine::offline:
        return QStringLiteral("离线OCR");
    case Engine::tesseract:
        break;
    }
    return QStringLiteral("Tesseract");
}

std::optional<Engine> engineFromId(const QString& id) {
    return rows::byId(engines, id);
}

std::optional<Engine> engineFromLabel(const QString& label) {
    return rows::byLabel(engines, label, [](Engine e) { return labelOf(e); });
}

std::optional<Engine> engineFromName(const QString& name) {
    // The id is tried first; the label counts only when no id matches.
    const std::optional<Engine> byId = engineFromId(name);
    return byId ? byId : engineFromLabel(name);
}

const QVector<Engine>& allEngines() {
    // Built once, on the first call, so the returned reference stays valid.
    static const QVector<Engine> all = rows::all(engines, [](const EngineRow&) { return true; });
    return all;
}

bool isOnline(Engine engine) {
    return rows::of(engines, engine).online;
}

QString idOf(Reader reader) {
    return reader == Reader::ppocr ? QStringLiteral("ppocr") : QStringLiteral("tesseract");
}

QString labelOf(Reader reader) {
    return reader == Reader::ppocr ? QStringLiteral("PP-OCR") : labelOf(Engine::tesseract);
}

} // namespace ids
