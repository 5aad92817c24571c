#pragma once

#include <QAbstractNativeEventFilter>
#include <QPoint>

#include <deque>

namespace capture {

struct ScreenMap;

// Qt's xcb platform rounds pointer positions to logical pixels, so with a
// scale factor of 2 every odd device pixel would be out of reach. This filter
// notes the device position of each pointer event the X server sends, for
// the matching Qt event to pick up.
class NativePointer : public QAbstractNativeEventFilter {
    Q_DISABLE_COPY(NativePointer)

public:
    enum Kind { Press, Release, Motion };

    NativePointer();
    ~NativePointer() override;

    // The device position of the X event behind a Qt mouse event of `kind`
    // at `local` in a window over `screen`; `fallback` when none matches.
    QPoint devicePosition(Kind kind, const ScreenMap& screen, const QPoint& local,
                          const QPoint& fallback);

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    struct Seen {
        Kind kind;
        QPoint root;
    };
    std::deque<Seen> m_seen;
    int m_xinputOpcode = -1;
};

} // namespace capture
