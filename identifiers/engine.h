#pragma once

#include <QString>
#include <QVector>

#include <optional>

// Stable identifiers of the program's choices. Each kind is an enum with a
// string form ("offline", "zh+en", "en>zh", "google") that settings store,
// combo boxes carry as item data, the command line accepts and code compares;
// the Chinese labels are for display only and may change. A new choice is a
// new enumerator and a new row in its .cpp (its id never changes once
// released): a recognition language 自动 or a translation source 自动检测
// would be a Language row.
//
//   Engine              baidu sogou tencent offline tesseract
//   Reader              ppocr tesseract
//   Language            language.h: ISO-like codes, "zh+en" for 中英
//   Direction           direction.h: a pair of languages, "en>zh"
//   TranslationService  translationService.h: auto google microsoft ...
//   Layout              layout.h: auto paragraphs preserve table
namespace ids {

// The OCR engines the user chooses between.
enum class Engine {
    baidu,     // 百度OCR
    sogou,     // 搜狗OCR
    tencent,   // 腾讯OCR
    offline,   // 离线OCR: PP-OCR, or Tesseract for the languages it lacks
    tesseract, // Tesseract alone (command line)
};

// The reader inside the offline engine that answered.
enum class Reader {
    ppocr,     // PP-OCR
    tesseract, // Tesseract
};

QString idOf(Engine engine);
QString labelOf(Engine engine);
std::optional<Engine> engineFromId(const QString& id);
// Exact comparison with the labels: "百度OCR", "搜狗OCR", "腾讯OCR", "离线OCR", "Tesseract".
std::optional<Engine> engineFromLabel(const QString& label);
// An id or a label.
std::optional<Engine> engineFromName(const QString& name);
// Every engine, in the order the command line lists them.
const QVector<Engine>& allEngines();
// The picture leaves the machine.
bool isOnline(Engine engine);

QString idOf(Reader reader);
QString labelOf(Reader reader);

} // namespace ids
