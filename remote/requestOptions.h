#pragma once

#include <QString>
#include <QVariantMap>

#include <stdexcept>

// What another program asks for, checked before anything runs: the engine and
// language of a recognition, the languages and service of a translation. A
// value outside the choices is refused with a message that names it and the
// choices.
namespace requestOptions {

class Refused : public std::runtime_error {
public:
    explicit Refused(const QString& message)
        : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

struct Recognition {
    QString engine;   // an ocrFlag, as the window's engine chooser holds it
    QString language; // a recognition language of that engine
};

// "engine" and "language" of `options`, each where given, else `defaults`.
// Unknown keys and values that are no text are refused too, so a mistyped
// option is not silently ignored.
Recognition recognition(const QVariantMap& options, const Recognition& defaults);

struct Translation {
    QString text;
    QString from; // keys of tongueTable::language
    QString to;
    QString service; // a name of lingoRelay::serviceChoices()
};

// The request as given, with an empty service meaning the automatic choice.
Translation translation(const QString& text, const QString& from, const QString& to,
                        const QString& service);

} // namespace requestOptions
