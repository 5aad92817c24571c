#include "translation/languageCodes.h"

#include "platform/httpClient.h"
#include "presets/tongueTable.h"

#include <vector>

namespace translation {

namespace {

using ids::Language;
using ids::TranslationService;

struct Exception {
    Language language;
    const char* code;         // nullptr: the service lacks the language
    Side side = Side::source; // source exceptions hold for targets too
};

struct ServiceCodes {
    TranslationService service;
    bool upperCase;
    std::vector<Exception> exceptions;
};

// Where a service departs from the table's codes.
const ServiceCodes services[] = {
    {TranslationService::google, false, {}},
    {TranslationService::microsoft,
     false,
     {{Language::zh, "zh-Hans"}, {Language::no, "nb"}, {Language::za, nullptr}}},
    {TranslationService::transmart,
     false,
     {{Language::zh, "zh"},
      {Language::no, nullptr},
      {Language::bo, nullptr},
      {Language::ug, nullptr},
      {Language::za, nullptr},
      {Language::uk, nullptr},
      {Language::fi, nullptr}}},
    {TranslationService::baidu,
     false,
     {{Language::zh, "zh"},
      {Language::ja, "jp"},
      {Language::ko, "kor"},
      {Language::fr, "fra"},
      {Language::es, "spa"},
      {Language::vi, "vie"},
      {Language::no, "nor"},
      {Language::uk, "ukr"},
      {Language::fi, "fin"},
      {Language::bo, nullptr},
      {Language::ug, nullptr},
      {Language::za, nullptr}}},
    {TranslationService::deepl,
     true,
     {{Language::zh, "zh"},
      {Language::no, "nb"},
      {Language::vi, nullptr},
      {Language::bo, nullptr},
      {Language::ug, nullptr},
      {Language::za, nullptr},
      {Language::th, nullptr},
      {Language::en, "en-us", Side::target},
      {Language::pt, "pt-pt", Side::target},
      {Language::zh, "zh-hans", Side::target}}},
    // A model knows every language of the table.
    {TranslationService::chat, false, {}},
    {TranslationService::libre,
     false,
     {{Language::zh, "zh"},
      {Language::no, "nb"},
      {Language::bo, nullptr},
      {Language::ug, nullptr},
      {Language::za, nullptr}}},
};

} // namespace

std::optional<QString> languageCode(TranslationService service, Language language, Side side) {
    const QString name = ids::translationLabel(language);
    if (name.isEmpty() || service == TranslationService::automatic)
        return std::nullopt;
    for (const ServiceCodes& codes : services) {
        if (codes.service != service)
            continue;
        std::optional<QString> code = tongueTable::language[name];
        // A target exception wins over a source one for the same language.
        for (Side wanted : {side, Side::source}) {
            bool found = false;
            for (const Exception& e : codes.exceptions) {
                if (e.language == language && e.side == wanted) {
                    code =
                        e.code ? std::optional<QString>(QString::fromLatin1(e.code)) : std::nullopt;
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
        if (code && codes.upperCase)
            code = code->toUpper();
        return code;
    }
    return std::nullopt;
}

QString sourceCodeFor(TranslationService service, const ids::TranslationSource& source) {
    if (source)
        return codeFor(service, *source, Side::source);
    switch (service) {
    case TranslationService::google:
    case TranslationService::baidu:
    case TranslationService::libre:
        return QStringLiteral("auto");
    case TranslationService::microsoft:
    case TranslationService::deepl:
    case TranslationService::chat:
        return QString(); // no source named: the service finds it
    case TranslationService::transmart:
    case TranslationService::automatic:
        break;
    }
    throw http::Failure(http::Failure::Kind::Setup,
                        QStringLiteral("%1不能自动检测语言").arg(ids::labelOf(service)));
}

QString codeFor(TranslationService service, Language language, Side side) {
    if (const std::optional<QString> code = languageCode(service, language, side))
        return *code;
    throw http::Failure(
        http::Failure::Kind::Setup,
        QStringLiteral("%1不支持%2").arg(ids::labelOf(service), ids::nameOf(language)));
}

} // namespace translation
