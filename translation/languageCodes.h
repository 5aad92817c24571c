#pragma once

#include "identifiers/language.h"
#include "identifiers/translationService.h"

#include <QString>

#include <optional>

// The codes the translation services know the languages by: one table, the
// translation table's own codes (tongueTable::language, Google's), with what
// each service names otherwise or lacks.
namespace translation {

// DeepL names some target languages by their variety ("EN-US").
enum class Side { source, target };

// `service`'s code for `language`; nothing when the service cannot do it.
std::optional<QString> languageCode(ids::TranslationService service, ids::Language language,
                                    Side side = Side::source);

// The same, or http::Failure(Setup) naming the service and the language it lacks.
QString codeFor(ids::TranslationService service, ids::Language language, Side side);

// The code of a source: for none, what asks `service` to find the language
// itself ("auto", or empty where the parameter is to be left out), or
// http::Failure(Setup) where the service cannot.
QString sourceCodeFor(ids::TranslationService service, const ids::TranslationSource& source);

} // namespace translation
