/*
 * Turns the loosely typed options and names of a request into checked values, or throws Refused
 * with a message that quotes the bad value and, for an unknown name, lists the valid ones.
 * recognition() fills gaps from the caller's defaults and settles the engine first, because the
 * languages allowed depend on it. translation() checks the text before the names. The first fault
 * found ends the check, so a refusal names one problem.
 */
#include "remote/requestOptions.h"

#include "core/safeText.h"
#include "recognizer/ocr.h"
#include "translation/lingoRelay.h"

#include <QStringList>

namespace requestOptions {

namespace {

const QString engineKey = QStringLiteral("engine");
const QString languageKey = QStringLiteral("language");
const QString layoutKey = QStringLiteral("layout");

// Id is deduced from `choices`, which also picks the right overload when an overloaded function
// such as ids::labelOf is passed.
template <typename Id>
QString joined(const QVector<Id>& choices, QString (*label)(Id)) {
    QStringList labels;
    for (const Id id : choices)
        labels << label(id);
    return labels.join(QStringLiteral("、"));
}

// A value the asker gave, as a refusal quotes it: on one line and short.
QString echoed(const QString& value) {
    return safeText::message(value, 60);
}

QString textOption(const QVariantMap& options, const QString& key, const QString& fallback) {
    const auto found = options.constFind(key);
    if (found == options.constEnd())
        return fallback;
    // Other types are refused rather than converted: the number 5 does not become "5". An empty
    // string counts as given, so it does not lead to the fallback.
    if (found->userType() != QMetaType::QString)
        throw Refused(QStringLiteral("选项 %1 应为文字").arg(echoed(key)));
    return found->toString();
}

} // namespace

Recognition recognition(const QVariantMap& options, const Recognition& defaults) {
    for (auto it = options.constBegin(); it != options.constEnd(); ++it)
        if (it.key() != engineKey && it.key() != languageKey && it.key() != layoutKey)
            throw Refused(QStringLiteral("未知的选项“%1”，可用：%2、%3、%4")
                              .arg(echoed(it.key()), engineKey, languageKey, layoutKey));
    Recognition chosen;
    // Defaults pass through the same name lookup as given values, so one path checks both.
    const QString engine = textOption(options, engineKey, ids::idOf(defaults.engine));
    const std::optional<ids::Engine> knownEngine = ids::engineFromName(engine);
    if (!knownEngine)
        throw Refused(QStringLiteral("未知的识别引擎“%1”，可选：%2")
                          .arg(echoed(engine), joined(ids::allEngines(), ids::labelOf)));
    chosen.engine = *knownEngine;
    const QVector<ids::Language> languages = recognizer::languagesFor(chosen.engine);
    // The window's language may be one the engine asked for does not read.
    const ids::Language fallback =
        languages.contains(defaults.language) ? defaults.language : ids::Language::zhEn;
    const QString language = textOption(options, languageKey, ids::idOf(fallback));
    const std::optional<ids::Language> knownLanguage = ids::languageFromName(language);
    // A language that exists but that this engine does not read is refused like an unknown one,
    // and the list offered holds this engine's languages alone.
    if (!knownLanguage || !languages.contains(*knownLanguage))
        throw Refused(QStringLiteral("%1 不认识识别语言“%2”，可选：%3")
                          .arg(ids::labelOf(chosen.engine), echoed(language),
                               joined(languages, ids::recognitionLabel)));
    chosen.language = *knownLanguage;
    const QString layout = textOption(options, layoutKey, ids::idOf(defaults.layout));
    const std::optional<ids::Layout> knownLayout = ids::layoutFromName(layout);
    if (!knownLayout)
        throw Refused(QStringLiteral("未知的排版“%1”，可选：%2")
                          .arg(echoed(layout), joined(ids::allLayouts(), ids::labelOf)));
    chosen.layout = *knownLayout;
    return chosen;
}

Translation translation(const QString& text, const QString& from, const QString& to,
                        const QString& service) {
    // Trimmed for this test only; the text is passed on with its spaces.
    if (text.trimmed().isEmpty())
        throw Refused(QStringLiteral("没有要翻译的文字"));
    // size() counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two.
    if (text.size() > lingoRelay::maximumLength)
        throw Refused(QStringLiteral("文字太长：%1 个字符，最多 %2 个")
                          .arg(text.size())
                          .arg(lingoRelay::maximumLength));
    const QString languages = joined(ids::translationLanguages(), ids::translationLabel);
    // Two levels of optional: the outer is empty for an unknown name, the inner for 自动检测, which is
    // valid as a source.
    const std::optional<ids::TranslationSource> source = ids::translationSourceFromName(from);
    if (!source)
        throw Refused(QStringLiteral("未知的源语言“%1”，可选：%2、%3")
                          .arg(echoed(from), ids::detectLabel(), languages));
    // 自动检测 names no language to translate into.
    const std::optional<ids::TranslationSource> target = ids::translationSourceFromName(to);
    if (!target || !*target)
        throw Refused(QStringLiteral("未知的目标语言“%1”，可选：%2").arg(echoed(to), languages));
    // An empty service means automatic; an unknown name is refused and never falls back to it.
    const std::optional<ids::TranslationService> chosen =
        service.isEmpty() ? ids::TranslationService::automatic : ids::serviceFromName(service);
    if (!chosen)
        throw Refused(QStringLiteral("未知的翻译服务“%1”，可选：%2")
                          .arg(echoed(service), joined(ids::allServices(), ids::labelOf)));
    // The source keeps its inner optional, while the target is unwrapped twice, which the check
    // above makes valid.
    return {text, *source, **target, *chosen};
}

} // namespace requestOptions
