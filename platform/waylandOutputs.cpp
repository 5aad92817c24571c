/*
 * Asks the compositor, over a connection of its own, where each screen lies in logical coordinates
 * and how many pixels it has. A first round trip announces the globals, and the outputs and the
 * manager are bound as they appear; a second brings the details of each output. The listeners
 * write them into one Entry per output, reached through the data pointer. Both trips share one
 * deadline, and if either fails the result is empty.
 */
#include "platform/waylandOutputs.h"

#include "xdg-output-unstable-v1-client-protocol.h"

#include <QDeadlineTimer>

#include <wayland-client.h>

#include <poll.h>

#include <cstring>
#include <memory>
#include <vector>

namespace waylandOutputs {

namespace {

struct Entry {
    wl_output* output = nullptr;
    zxdg_output_v1* xdg = nullptr;
    // The current mode in the panel's own orientation, before `transform` is applied.
    QSize mode;
    int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    QString name;
    QPoint position;
    QSize size;
    // Needed because (0, 0) is a valid position and cannot mean "not received".
    bool placed = false;
};

struct State {
    wl_registry* registry = nullptr;
    zxdg_output_manager_v1* manager = nullptr;
    // Held by pointer: the listeners keep each Entry's address, which must not change when the
    // vector grows.
    std::vector<std::unique_ptr<Entry>> entries;
};

void outputGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t,
                    const char*, const char*, int32_t transform) {
    static_cast<Entry*>(data)->transform = transform;
}

void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    // An output may announce several modes; the others are not what it shows now.
    if (flags & WL_OUTPUT_MODE_CURRENT)
        static_cast<Entry*>(data)->mode = QSize(width, height);
}

// The empty handlers have to exist, since libwayland aborts when an event arrives for a null
// listener entry.
void outputDone(void*, wl_output*) {}
void outputScale(void*, wl_output*, int32_t) {}
void outputText(void*, wl_output*, const char*) {}

const wl_output_listener outputListener{outputGeometry, outputMode, outputDone,
                                        outputScale,    outputText, outputText};

void xdgPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* entry = static_cast<Entry*>(data);
    entry->position = QPoint(x, y);
    entry->placed = true;
}

void xdgSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    static_cast<Entry*>(data)->size = QSize(width, height);
}

void xdgDone(void*, zxdg_output_v1*) {}

void xdgName(void* data, zxdg_output_v1*, const char* name) {
    static_cast<Entry*>(data)->name = QString::fromUtf8(name);
}

void xdgDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener xdgListener{xdgPosition, xdgSize, xdgDone, xdgName, xdgDescription};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
    auto* state = static_cast<State*>(data);
    if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto entry = std::make_unique<Entry>();
        // Binding at most version 2 keeps out later events: a compositor offering 4 is bound at 2,
        // one offering 1 at 1.
        entry->output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
        wl_output_add_listener(entry->output, &outputListener, entry.get());
        state->entries.push_back(std::move(entry));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 &&
               !state->manager) {
        // The name event exists from version 2 on; with version 1 the entry's name stays empty.
        state->manager = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
            registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2u)));
    }
}

void globalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener{global, globalRemove};

void synced(void* data, wl_callback*, uint32_t) {
    *static_cast<bool*>(data) = true;
}

const wl_callback_listener syncListener{synced};

// wl_display_roundtrip waits for ever on a compositor that does not answer.
bool roundtrip(wl_display* display, const QDeadlineTimer& deadline) {
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &syncListener, &done);
    bool ok = true;
    while (!done && ok) {
        // A read can be prepared only while the queue is empty, so events already queued are
        // dispatched first.
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        // Sends the buffered requests; otherwise poll could wait for an answer to something never
        // sent.
        wl_display_flush(display);
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        const qint64 left = deadline.remainingTime();
        // The time left is worked out anew on each pass, so a stream of other events cannot extend
        // the limit.
        if (left <= 0 || ::poll(&fd, 1, int(left)) <= 0) {
            // A prepared read must be either carried out or cancelled; wl_display_read_events ends
            // it by itself.
            wl_display_cancel_read(display);
            ok = false;
        } else if (wl_display_read_events(display) < 0 ||
                   wl_display_dispatch_pending(display) < 0) {
            ok = false;
        }
    }
    // `done` lives on this stack frame, so the callback must be gone before returning, even after
    // a timeout.
    wl_callback_destroy(callback);
    return ok;
}

bool sideways(int32_t transform) {
    return transform == WL_OUTPUT_TRANSFORM_90 || transform == WL_OUTPUT_TRANSFORM_270 ||
           transform == WL_OUTPUT_TRANSFORM_FLIPPED_90 ||
           transform == WL_OUTPUT_TRANSFORM_FLIPPED_270;
}

QList<Output> collect(wl_display* display, State& state, const QDeadlineTimer& deadline) {
    state.registry = wl_display_get_registry(display);
    wl_registry_add_listener(state.registry, &registryListener, &state);
    if (!roundtrip(display, deadline) || !state.manager)
        return {};
    // Done only after the first trip, because the manager may be announced after some of the
    // outputs.
    for (auto& entry : state.entries) {
        entry->xdg = zxdg_output_manager_v1_get_xdg_output(state.manager, entry->output);
        zxdg_output_v1_add_listener(entry->xdg, &xdgListener, entry.get());
    }
    if (!roundtrip(display, deadline))
        return {};
    QList<Output> outputs;
    for (const auto& entry : state.entries) {
        // Leaves out an output whose position, size or current mode did not arrive.
        if (!entry->placed || entry->size.isEmpty() || entry->mode.isEmpty())
            continue;
        // Matches the pixels to the logical orientation: a 1920 × 1080 mode turned by 90 degrees
        // gives 1080 × 1920.
        const QSize pixels = sideways(entry->transform) ? entry->mode.transposed() : entry->mode;
        outputs << Output{entry->name, QRect(entry->position, entry->size), pixels};
    }
    return outputs;
}

} // namespace

QList<Output> query(int timeoutMs) {
    // A WAYLAND_SOCKET belongs to whoever it was handed to; connecting would
    // take it away from Qt.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qEnvironmentVariableIsSet("WAYLAND_SOCKET"))
        return {};
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return {};
    const QDeadlineTimer deadline(timeoutMs);
    State state;
    const QList<Output> outputs = collect(display, state, deadline);
    // Runs after a failed collect() too, so `xdg`, the manager and the registry may still be null,
    // while `output` was bound when its entry was made. All proxies go before the display they
    // belong to.
    for (auto& entry : state.entries) {
        if (entry->xdg)
            zxdg_output_v1_destroy(entry->xdg);
        wl_output_destroy(entry->output);
    }
    if (state.manager)
        zxdg_output_manager_v1_destroy(state.manager);
    if (state.registry)
        wl_registry_destroy(state.registry);
    wl_display_disconnect(display);
    return outputs;
}

} // namespace waylandOutputs
