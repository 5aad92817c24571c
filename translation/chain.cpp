/*
 * Tries translation services one after another until one gives an acceptable answer, and collects
 * the reason for each that did not. The candidates come from a single chosen service or from the
 * configured order, and runChain walks through them. A lock-protected skip window, shared through
 * one process-wide instance, remembers services that refused lastingly, so that later runs pass
 * over them for a while. Answers are checked for plausible length and cleaned for display before
 * they are returned. A cancelled or expired operation ends the walk early.
 */
#include "translation/chain.h"

#include "core/operation.h"
#include "core/safeText.h"
#include "core/secretMask.h"
#include "presets/presets.h"

namespace translation {

// Returns null for the automatic choice, which stands for a whole order and not for one service.
// There is no default case, so a compiler that warns about switches can point out an enumerator
// added later.
std::unique_ptr<Translator> make(ids::TranslationService service) {
    switch (service) {
    case ids::TranslationService::google:
        return makeGoogle();
    case ids::TranslationService::microsoft:
        return makeMicrosoft();
    case ids::TranslationService::transmart:
        return makeTransmart();
    case ids::TranslationService::baidu:
        return makeBaidu();
    case ids::TranslationService::deepl:
        return makeDeepl();
    case ids::TranslationService::libre:
        return makeLibre();
    case ids::TranslationService::chat:
        return makeChat();
    case ids::TranslationService::automatic:
        break;
    }
    return nullptr;
}

// Services that need settings come first, each only when its settings are filled in. The last
// three are added unconditionally, so the order is never empty: with nothing configured it is
// Google, Microsoft, Transmart.
std::vector<std::unique_ptr<Translator>> automaticOrder() {
    const presets::Deployment& d = presets::deployment();
    std::vector<std::unique_ptr<Translator>> order;
    if (!d.libreTranslateUrl.isEmpty())
        order.push_back(makeLibre());
    if (!d.chatUrl.isEmpty() && !d.chatModel.isEmpty())
        order.push_back(makeChat());
    if (!d.deeplKey.isEmpty())
        order.push_back(makeDeepl());
    if (!d.baiduFanyiAppId.isEmpty() && !d.baiduFanyiKey.isEmpty())
        order.push_back(makeBaidu());
    order.push_back(makeGoogle());
    order.push_back(makeMicrosoft());
    order.push_back(makeTransmart());
    return order;
}

// An empty string means the service may be tried. An entry past its time counts as absent but
// stays in the map until it is replaced or removed.
QString SkipWindow::skipped(const QString& service, Clock::time_point now) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_entries.constFind(service);
    if (it == m_entries.constEnd() || it->until <= now)
        return QString();
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(it->until - now).count();
    // Rounds up to whole minutes: 61 seconds left are shown as 2, 60 as 1.
    return QStringLiteral("本次跳过，%1 分钟内不再尝试（上次：%2）")
        .arg((left + 59) / 60)
        .arg(it->cause);
}

// Inserting replaces an earlier entry, so a repeated refusal starts the span anew and keeps the
// latest cause.
void SkipWindow::refused(const QString& service, const QString& cause, Clock::time_point now) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries.insert(service, {now + span, cause});
}

void SkipWindow::answered(const QString& service) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries.remove(service);
}

void SkipWindow::clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries.clear();
}

SkipWindow& skipWindow() {
    static SkipWindow window;
    return window;
}

namespace {

// A translation is longer than its text by a few times at most (Chinese into
// English about three); a model that explains itself or repeats a phrase
// goes far beyond.
constexpr int lengthFactor = 10;
// Keeps short texts from being judged too strictly: one character may come back as up to 110,
// twenty as up to 300.
constexpr int lengthAllowance = 100;

// Throws a Refusal when `answer` is no translation of `text`.
void judge(const QString& text, const QString& answer) {
    // Both lengths leave out surrounding white space, so an answer of spaces alone counts as
    // empty. A blank text accepts any answer.
    const qsizetype given = text.trimmed().size();
    const qsizetype got = answer.trimmed().size();
    if (given == 0)
        return;
    if (got == 0)
        throw Refusal(QStringLiteral("返回了空的译文"), 0, false);
    if (got > given * lengthFactor + lengthAllowance)
        throw Refusal(QStringLiteral("返回的译文比原文长得多（%1 个字符，原文 %2 个），不像是译文")
                          .arg(got)
                          .arg(given),
                      0, false);
}

} // namespace

// On success causes still lists the services that were skipped or failed before the one that
// answered. skips may be null; then nothing is skipped or remembered. The list tried borrows
// pointers from order, which must outlive the call.
ChainResult runChain(const std::vector<std::unique_ptr<Translator>>& order,
                     const QStringList& texts, ids::TranslationSource source, ids::Language target,
                     SkipWindow* skips) {
    ChainResult result;
    const auto now = SkipWindow::Clock::now();
    std::vector<const Translator*> tried;
    for (const auto& t : order) {
        const QString why = skips ? skips->skipped(t->name(), now) : QString();
        if (why.isEmpty())
            tried.push_back(t.get());
        else
            result.causes << t->name() + QStringLiteral("：") + why;
    }
    if (tried.empty()) { // every one refused lately: asking again beats not trying
        // The notes collected so far say that these services are being skipped, which is no longer
        // true once they are all tried after all.
        result.causes.clear();
        for (const auto& t : order)
            tried.push_back(t.get());
    }
    // When the operation ends early, the services it never got to are named.
    const auto notReached = [&](std::size_t from) {
        // Reads result.cancelled by reference, so that must be set before the call. After a
        // cancellation nothing is added, since the list blames the time running out.
        QStringList names;
        for (std::size_t i = from; i < tried.size(); ++i)
            names << tried[i]->name();
        if (!result.cancelled && !names.isEmpty())
            result.causes
                << QStringLiteral("未尝试：%1（时间已用完）").arg(names.join(QStringLiteral("、")));
    };
    for (std::size_t i = 0; i < tried.size(); ++i) {
        const Translator* t = tried[i];
        // Checked before each service, so an operation that ended during the previous attempt does
        // not start another request. Service i has not been asked yet, hence notReached(i) here
        // but i + 1 after a failed request.
        if (const core::Operation* operation = core::currentOperation()) {
            try {
                operation->check();
            } catch (const core::Stopped& stopped) {
                result.cancelled = stopped.cancelled();
                result.causes << QString::fromStdString(stopped.what());
                notReached(i);
                return result;
            }
        }
        try {
            QStringList answer = t->translate(texts, source, target);
            // Runs inside the try, so an implausible answer is handled like a refusal by the
            // service itself. One bad text rejects the whole answer; texts from different services
            // are not mixed.
            for (int k = 0; k < texts.size() && k < answer.size(); ++k)
                judge(texts[k], answer[k]);
            result.texts.clear();
            // A service that echoes the request must not put a key on the screen.
            for (const QString& text : answer)
                result.texts << secretMask::apply(safeText::shown(text));
            result.ok = true;
            result.service = t->name();
            // Matters when every service was being skipped and was tried anyway: a success lifts
            // the mark before its time is up.
            if (skips)
                skips->answered(t->name());
            return result;
        } catch (const http::Failure& f) {
            // Here the operation itself has ended, so asking the next service would be pointless.
            // A cancellation is reported without a service name, as no service is to blame.
            if (operationOver(f)) {
                result.cancelled = f.kind() == http::Failure::Kind::Cancelled;
                result.causes << (result.cancelled ? QString::fromStdString(f.what())
                                                   : t->name() + QStringLiteral("：") +
                                                         QString::fromStdString(f.what()));
                notReached(i + 1);
                return result;
            }
            const QString cause = QString::fromStdString(f.what());
            result.causes << t->name() + QStringLiteral("：") + cause;
            // Takes a fresh time, not the now from the start: the requests may have taken long,
            // and the span should count from the refusal.
            if (skips && lastingRefusal(f))
                skips->refused(t->name(), cause, SkipWindow::Clock::now());
        } catch (const std::exception& e) {
            // Any other exception costs only this service its turn; it is noted without a skip
            // mark and the loop goes on.
            result.causes << t->name() + QStringLiteral("：") + QString::fromStdString(e.what());
        }
    }
    // Reached when no service succeeded; causes then has an entry for each one tried.
    return result;
}

} // namespace translation
