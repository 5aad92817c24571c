#!/usr/bin/python3
"""A stand-in for org.freedesktop.portal.Screenshot on a private session bus.

fakeScreenshotPortal.py MODE LOG [PICTURE FOLDER]

MODE says how a Screenshot request is answered:
  picture    code 0 with a file:// URI of a copy of PICTURE saved in FOLDER
  stale      the same, but the file is an hour old
  cancelled  code 1
  failed     code 2
  silent     no Response at all (a refused permission on some desktops)
  not-file   code 0 with a URI that is not a local file
  fifo       code 0 with the URI of a FIFO in FOLDER
  huge       code 0 with a PNG in FOLDER whose header says 20000 x 20000
  no-interface  the object exists, the Screenshot interface does not
Each call's arguments go to LOG as one line of JSON. Prints "ready" once it
owns the portal's name.
"""
import json
import os
import shutil
import struct
import sys
import time
import zlib

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
REQUEST = "org.freedesktop.portal.Request"


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, code, results):
        pass

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        with open(sys.argv[2], "a") as log:
            log.write(json.dumps({"closed": str(self._object_path)}) + "\n")


class Screenshot(dbus.service.Object):
    def __init__(self, bus, mode, picture, folder):
        super().__init__(bus, PATH)
        self.bus = bus
        self.mode = mode
        self.picture = picture
        self.folder = folder
        self.count = 0
        # Made before "ready": it takes longer than the test's time limit.
        self.huge = huge_png() if mode == "huge" else b""

    @dbus.service.method("org.freedesktop.portal.Screenshot", in_signature="sa{sv}",
                         out_signature="o", sender_keyword="sender")
    def Screenshot(self, parent, options, sender=None):
        with open(sys.argv[2], "a") as log:
            log.write(json.dumps({"parent": str(parent),
                                  "handle_token": str(options.get("handle_token", "")),
                                  "interactive": bool(options.get("interactive", True))}) + "\n")
        token = str(options.get("handle_token", "t%d" % self.count))
        self.count += 1
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (
            sender[1:].replace(".", "_"), token)
        request = Request(self.bus, path)
        GLib.idle_add(self.answer, request)
        return dbus.ObjectPath(path)

    def answer(self, request):
        target = os.path.join(self.folder, "screenshot.png")
        if self.folder and os.path.lexists(target):
            os.remove(target)  # a FIFO left by an earlier request would hold the copy
        if self.mode in ("picture", "stale"):
            shutil.copyfile(self.picture, target)
            if self.mode == "stale":
                old = time.time() - 3600
                os.utime(target, (old, old))
            request.Response(0, {"uri": "file://" + target})
        elif self.mode == "cancelled":
            request.Response(1, dbus.Dictionary({}, signature="sv"))
        elif self.mode == "failed":
            request.Response(2, dbus.Dictionary({}, signature="sv"))
        elif self.mode == "not-file":
            request.Response(0, {"uri": "trash:///screenshot.png"})
        elif self.mode == "fifo":
            os.mkfifo(target)
            request.Response(0, {"uri": "file://" + target})
        elif self.mode == "huge":
            with open(target, "wb") as out:
                out.write(self.huge)
            request.Response(0, {"uri": "file://" + target})
        return False


def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def huge_png():
    """A sound PNG of 20000 x 20000 white pixels that packs into a few hundred kB."""
    row = b"\0" + b"\xff" * 20000
    pixels = zlib.compressobj(1)
    data = b"".join(pixels.compress(row) for _ in range(20000)) + pixels.flush()
    header = struct.pack(">IIBBBBB", 20000, 20000, 8, 0, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) +
            chunk(b"IEND", b""))


class Bare(dbus.service.Object):
    @dbus.service.method("org.freedesktop.portal.Settings", in_signature="", out_signature="")
    def Nothing(self):
        pass


def main():
    mode = sys.argv[1]
    picture = sys.argv[3] if len(sys.argv) > 3 else ""
    folder = sys.argv[4] if len(sys.argv) > 4 else ""
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    if mode == "no-interface":
        keep = Bare(bus, PATH)
    else:
        keep = Screenshot(bus, mode, picture, folder)
    name = dbus.service.BusName(BUS_NAME, bus, do_not_queue=True)
    print("ready", flush=True)
    loop = GLib.MainLoop()
    GLib.timeout_add_seconds(120, loop.quit)  # never outlive a broken test
    loop.run()
    del keep, name


if __name__ == "__main__":
    main()
