#pragma once

#include "identifiers/language.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The screen-text bench's pictures, as bench/screenText.py lays them out.
namespace screenTextPictures {

struct Picture {
    QString group; // zh, kind/split of the English and mixed set (en/tune...), or a case
    QString name;
    QString path;
    QString truth;
    // Tesseract's language: English alone for English pictures, as its users
    // would choose, each other language its own.
    ids::Language language = ids::Language::zhEn;
    int section = 0; // which folder it came from
    // What 离线OCR reads it as: 中英, the window's default, unless the case
    // names the language.
    ids::Language offlineLanguage = ids::Language::zhEn;
    // The `tesseract` command's -l when not the language's own (vertical models).
    QString commandLanguages;
    bool fromLanguages = false; // of the languages' set (its cases name 离线OCR's language)
};

// The pictures of each folder in the order shown: a plain folder (the Chinese
// set), one with tune/ and report/ halves (the English and mixed set), or one
// with cases.txt (the hard cases and layouts, or the languages). With `quick`,
// the first picture of each group, and none of the dense page, its scan and
// the 4K screen, which take most of a full run's time. `chosen` is what
// today's Chinese and mixed sets are read as, when --language names it.
std::vector<Picture> load(const QStringList& folders, bool quick,
                          std::optional<ids::Language> chosen);

} // namespace screenTextPictures
