// Plays pointer input into a wlroots compositor through its virtual pointer
// protocol, the way a real mouse would reach every client.
//
//   virtualPointer WIDTH HEIGHT STEP...
//
// WIDTH x HEIGHT is the output layout in logical pixels. Steps:
//   move X Y     the pointer to X, Y (logical pixels, fractions allowed)
//   down / up    the left button;  right  a right click
//   sleep MS
//   exec CMD     runs the shell command CMD (say, keys) while buttons stay held
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr uint32_t buttonLeft = 0x110;
constexpr uint32_t buttonRight = 0x111;
constexpr uint32_t subpixels = 256; // steps per logical pixel

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat)
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void globalRemove(void*, wl_registry*, uint32_t) {}

uint32_t now() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: virtualPointer WIDTH HEIGHT STEP...\n", stderr);
        return 2;
    }
    const uint32_t width = uint32_t(std::atoi(argv[1]));
    const uint32_t height = uint32_t(std::atoi(argv[2]));
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("virtualPointer: no Wayland display\n", stderr);
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    const wl_registry_listener listener{global, globalRemove};
    wl_registry_add_listener(registry, &listener, &globals);
    wl_display_roundtrip(display);
    if (!globals.manager) {
        std::fputs("virtualPointer: the compositor has no virtual pointer protocol\n", stderr);
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);

    auto button = [&](uint32_t which, uint32_t state) {
        zwlr_virtual_pointer_v1_button(pointer, now(), which, state);
        zwlr_virtual_pointer_v1_frame(pointer);
    };
    int status = 0;
    for (int i = 3; i < argc && status == 0; ++i) {
        const std::string step = argv[i];
        if (step == "move" && i + 2 < argc) {
            const double x = std::atof(argv[i + 1]);
            const double y = std::atof(argv[i + 2]);
            i += 2;
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now(), uint32_t(x * subpixels),
                                                    uint32_t(y * subpixels), width * subpixels,
                                                    height * subpixels);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (step == "down") {
            button(buttonLeft, WL_POINTER_BUTTON_STATE_PRESSED);
        } else if (step == "up") {
            button(buttonLeft, WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (step == "right") {
            button(buttonRight, WL_POINTER_BUTTON_STATE_PRESSED);
            button(buttonRight, WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (step == "exec" && i + 1 < argc) {
            if (std::system(argv[++i]) != 0)
                status = 1;
        } else if (step == "sleep" && i + 1 < argc) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[++i])));
        } else {
            std::fprintf(stderr, "virtualPointer: unknown step %s\n", step.c_str());
            status = 2;
        }
        if (wl_display_roundtrip(display) < 0)
            status = 1;
        // Clients read input at their own pace; keep steps apart like a hand.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(globals.manager);
    if (globals.seat)
        wl_seat_destroy(globals.seat);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
