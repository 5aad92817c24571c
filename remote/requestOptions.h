#pragma once

#include "identifiers/engine.h"
#include "identifiers/language.h"
#include "identifiers/layout.h"
#include "identifiers/translationService.h"

#include <QString>
#include <QVariantMap>

#include <stdexcept>

// What another program asks for, checked before anything runs: the engine and
// language of a recognition, the languages and service of a translation. A
// value outside the choices is refused with a message that names it and the
// choices. Choices are named by their labels or their identifiers alike.
namespace requestOptions {

class Refused : public std::runtime_error {
public:
    explicit Refused(const QString& message)
        : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

struct Recognition {
    ids::Engine engine = ids::Engine::offline;
    ids::Language language = ids::Language::zhEn; // a recognition language of that engine
    ids::Layout layout = ids::Layout::automatic;  // how the lines become the JSON's text
};

// "engine", "language" and "layout" of `options`, each where given, else
// `defaults`.
// Unknown keys and values that are no text are refused too, so a mistyped
// option is not silently ignored.
Recognition recognition(const QVariantMap& options, const Recognition& defaults);

struct Translation {
    QString text;
    ids::TranslationSource from = ids::Language::en; // none: 自动检测
    ids::Language to = ids::Language::zh;            // a translation language
    ids::TranslationService service = ids::TranslationService::automatic;
};

// The request as given, with an empty service meaning the automatic choice.
// The source may be 自动检测 ("auto"), as in the window and veldra-ocr.
Translation translation(const QString& text, const QString& from, const QString& to,
                        const QString& service);

} // namespace requestOptions
