#include "identifiers/engine.h"

#include "presets/presets.h"

namespace ids {

namespace {

struct EngineRow {
    Engine engine;
    const char* id;
    bool online;
};

const EngineRow engines[] = {
    {Engine::offline, "offline", false}, {Engine::tesseract, "tesseract", false},
    {Engine::baidu, "baidu", true},      {Engine::sogou, "sogou", true},
    {Engine::tencent, "tencent", true},
};

const EngineRow& rowOf(Engine engine) {
    for (const EngineRow& row : engines)
        if (row.engine == engine)
            return row;
    return engines[0];
}

} // namespace

QString idOf(Engine engine) {
    return QLatin1String(rowOf(engine).id);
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
    for (const EngineRow& row : engines)
        if (id == QLatin1String(row.id))
            return row.engine;
    return std::nullopt;
}

std::optional<Engine> engineFromLabel(const QString& label) {
    for (const EngineRow& row : engines)
        if (label == labelOf(row.engine))
            return row.engine;
    return std::nullopt;
}

std::optional<Engine> engineFromName(const QString& name) {
    if (const auto engine = engineFromId(name))
        return engine;
    return engineFromLabel(name);
}

const QVector<Engine>& allEngines() {
    static const QVector<Engine> all = [] {
        QVector<Engine> list;
        for (const EngineRow& row : engines)
            list << row.engine;
        return list;
    }();
    return all;
}

bool isOnline(Engine engine) {
    return rowOf(engine).online;
}

QString idOf(Reader reader) {
    return reader == Reader::ppocr ? QStringLiteral("ppocr") : QStringLiteral("tesseract");
}

QString labelOf(Reader reader) {
    return reader == Reader::ppocr ? QStringLiteral("PP-OCR") : labelOf(Engine::tesseract);
}

} // namespace ids
