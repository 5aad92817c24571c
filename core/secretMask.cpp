/*
 * Keeps a process-wide list of secrets under one mutex and replaces them in text. remember() fills
 * the list, forgetAll() empties it, and apply() holds the lock for its whole pass, so masked(),
 * which it calls there, must not take it.
 */
#include "core/secretMask.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QUrl>

namespace secretMask {
namespace {

QMutex lock;
QStringList secrets;

} // namespace

void remember(const QString& secret) {
    if (secret.size() < 4)
        return;
    const QMutexLocker guard(&lock);
    if (!secrets.contains(secret))
        secrets << secret;
}

void forgetAll() {
    const QMutexLocker guard(&lock);
    secrets.clear();
}

QString masked(const QString& secret) {
    // Up to eight characters nothing is shown: 8 give eight stars, 12 give eight stars and the
    // last four.
    const int shown = secret.size() > 8 ? 4 : 0;
    return QString(secret.size() - shown, u'*') + secret.right(shown);
}

QString apply(const QString& text) {
    const QMutexLocker guard(&lock);
    QString out = text;
    for (const QString& secret : secrets) {
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
        // toPercentEncoding() writes upper-case hex; a text may carry "%2f" for "%2F", so that
        // form is matched too.
        QString lowerEscapes = encoded;
        for (int i = lowerEscapes.indexOf(u'%'); i >= 0 && i + 2 < lowerEscapes.size();
             i = lowerEscapes.indexOf(u'%', i + 1))
            lowerEscapes.replace(i + 1, 2, lowerEscapes.mid(i + 1, 2).toLower());
        for (const QString& form : {secret, encoded, lowerEscapes})
            out.replace(form, masked(secret), Qt::CaseSensitive);
    }
    return out;
}

} // namespace secretMask
