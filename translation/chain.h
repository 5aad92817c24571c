#pragma once

#include "translation/translator.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

// Choosing a translation service: one by its id, or automatically down a
// list, leaving alone for a while a service that refused.
namespace translation {

// The service; nullptr for ids::TranslationService::automatic, which is a list.
std::unique_ptr<Translator> make(ids::TranslationService service);

// What 自动 tries, in order: the services the user configured (LibreTranslate,
// the chat endpoint, DeepL, 百度翻译), then the keyless ones (谷歌翻译,
// 微软翻译, 腾讯交互翻译).
std::vector<std::unique_ptr<Translator>> automaticOrder();

// Services that refused lastingly (429, 403, an unreadable answer) are left
// out of the automatic choice for `span`. Shared by every thread.
class SkipWindow {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::minutes span{10};

    // Why `service` is being skipped at `now`; empty when it is not.
    QString skipped(const QString& service, Clock::time_point now) const;
    void refused(const QString& service, const QString& cause, Clock::time_point now);
    void answered(const QString& service);
    void clear();

private:
    struct Entry {
        Clock::time_point until;
        QString cause;
    };
    mutable std::mutex m_lock;
    QHash<QString, Entry> m_entries;
};

SkipWindow& skipWindow();

struct ChainResult {
    bool ok = false;
    bool cancelled = false;
    QStringList texts;  // one per text given, when ok
    QString service;    // the one that answered
    QStringList causes; // one line per service tried or left out: "名称：原因"
};

// Asks each translator in turn until one answers; nothing more after a cancel
// or when the thread's operation runs out of time. With `skips`, services in
// its window are left out (unless that leaves none) and lasting refusals are
// recorded there.
ChainResult runChain(const std::vector<std::unique_ptr<Translator>>& order,
                     const QStringList& texts, ids::TranslationSource source, ids::Language target,
                     SkipWindow* skips);

} // namespace translation
