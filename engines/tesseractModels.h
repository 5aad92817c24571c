#pragma once

#include "identifiers/language.h"

#include <QString>

#include <tesseract/baseapi.h>

#include <memory>
#include <mutex>
#include <vector>

// Tesseract's models, loaded once and kept for the last few languages asked
// for; every recognition is serialised on them.
namespace tesseractModels {

// What one recognition reads with: Tesseract's language names, the name that
// messages give them and the layout it expects.
struct Request {
    QString languages;
    QString label;
    tesseract::PageSegMode layout = tesseract::PSM_SINGLE_BLOCK;
};

// Rows of `language`, and its columns with the vertical model (throws
// std::invalid_argument as tesseractReader::verticalLanguages() does).
Request horizontal(ids::Language language);
Request vertical(ids::Language language);

struct Loaded {
    std::unique_ptr<tesseract::TessBaseAPI> api;
    QString languages;
    QString folder;
};

struct Model {
    std::mutex lock;
    std::vector<Loaded> loaded; // the most recently used first
};

// The one set of models, never destroyed.
Model& model();

// Tesseract's threads kept to the calling one (see tesseractModels.cpp).
void limitThreads();

// The model for `request`, loaded unless it is. Caller holds the lock.
// Throws tesseractReader::MissingData for data missing or unreadable.
tesseract::TessBaseAPI& loadLocked(Model& m, const Request& request);

} // namespace tesseractModels
