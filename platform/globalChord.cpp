#include "platform/globalChord.h"

#include "platform/globalChordBackend.h"
#include "platform/keyTable_x11.h"
#include "platform/sessionKind.h"

#include <QKeySequence>

namespace {

GlobalChord::Kind chooseKind() {
    const QByteArray forced = qgetenv("VELDRA_GLOBAL_CHORD");
    if (forced == "x11")
        return GlobalChord::Kind::x11Grab;
    if (forced == "portal")
        return GlobalChord::Kind::desktopPortal;
    return sessionKind() == SessionKind::wayland ? GlobalChord::Kind::desktopPortal
                                                 : GlobalChord::Kind::x11Grab;
}

} // namespace

GlobalChord::GlobalChord(QObject* parent)
    : GlobalChord(Name{QStringLiteral("capture"), QStringLiteral("截图识别")}, parent) {}

GlobalChord::GlobalChord(const Name& name, QObject* parent)
    : QObject(parent)
    , m_kind(chooseKind())
    , m_backend(m_kind == Kind::x11Grab ? makeX11Chord(this) : makePortalChord(this, name)) {}

GlobalChord::~GlobalChord() = default;

GlobalChord::Outcome GlobalChord::setChord(const QString& text) {
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    if (sequence.count() != 1)
        return Outcome::notAKeySequence;
    const int combined = sequence[0];
    const int key = combined & ~Qt::KeyboardModifierMask;
    const int modifiers = combined & (Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::META);
    // Both backends name keys by their X key symbol (the portal's triggers
    // use the same names), so a key without one is no chord here.
    if (!x11Keys::keysym(key))
        return Outcome::notAKeySequence;
    // Character keys (Qt gives them codes below the special-key range), Space
    // included, taken alone or with Shift would stop every program typing them.
    if (key < Qt::Key_Escape && !(modifiers & (Qt::CTRL | Qt::ALT | Qt::META)))
        return Outcome::needsModifier;
    const QString normal = QKeySequence(key | modifiers).toString(QKeySequence::PortableText);
    return m_backend->bind(key, modifiers, normal);
}

void GlobalChord::clear() {
    m_backend->release();
}

QString GlobalChord::chord() const {
    return m_backend->chord();
}

QString GlobalChord::desktopTrigger() const {
    return m_backend->desktopTrigger();
}

GlobalChord::Support GlobalChord::support() const {
    return m_backend->support();
}
