"""Drawing and cutting for the screen-text sets of screenText.py --cases and
--languages (needs Pillow and NumPy: python3-pil and python3-numpy): pages
drawn by headless Chromium, cropped to their ink, given margins, made
transparent, and saved beside their text."""
import os
import re
import subprocess

import numpy
from PIL import Image

import screenText


class Renderer:
    """One headless Chromium start per page; the screenshot as RGB pixels."""

    def __init__(self, scratch):
        self.chromium = screenText.browser()
        self.scratch = scratch
        self.count = 0

    def _write(self, css, body):
        self.count += 1
        page = os.path.join(self.scratch, "%d.html" % self.count)
        with open(page, "w", encoding="utf-8") as f:
            f.write("<!doctype html><html><head><meta charset='utf-8'><style>"
                    "body{margin:0}%s</style></head><body>%s</body></html>" % (css, body))
        return page

    def _run(self, width, height, *args):
        return subprocess.run([self.chromium, "--headless", "--no-sandbox", "--disable-gpu",
                               "--hide-scrollbars", "--force-device-scale-factor=1",
                               "--window-size=%d,%d" % (width, height)] + list(args),
                              capture_output=True, text=True, timeout=300, check=True).stdout

    def page(self, css, body, width, height):
        page = self._write(css, body)
        shot = page[:-5] + ".png"
        self._run(width, height, "--screenshot=" + shot, "file://" + page)
        with Image.open(shot) as image:
            return image.convert("RGB")

    def bottoms(self, css, body, width, height):
        """Where each paragraph of the page ends, in pixels from the top."""
        script = ("<script>document.body.dataset.bottoms=[...document.querySelectorAll('p')]"
                  ".map(p=>Math.ceil(p.getBoundingClientRect().bottom)).join(' ')</script>")
        dom = self._run(width, height, "--dump-dom", "file://" + self._write(css, body + script))
        return [int(b) for b in re.search(r'data-bottoms="([0-9 ]*)"', dom).group(1).split()]


def hex_rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def ink_box(image, background):
    """The smallest box holding every pixel that differs from the background."""
    pixels = numpy.asarray(image).astype(numpy.int16)
    ink = numpy.abs(pixels - numpy.array(hex_rgb(background))).max(axis=2) > 0
    rows = numpy.flatnonzero(ink.any(axis=1))
    columns = numpy.flatnonzero(ink.any(axis=0))
    if not rows.size:
        return None
    return int(columns[0]), int(rows[0]), int(columns[-1]) + 1, int(rows[-1]) + 1


def with_margin(image, box, margin, background):
    """The box grown by `margin` on every side, the growth in the background."""
    left, top, right, bottom = box
    out = Image.new("RGB", (right - left + 2 * margin, bottom - top + 2 * margin),
                    hex_rgb(background))
    out.paste(image.crop(box), (margin, margin))
    return out


def save(folder, name, image, text):
    os.makedirs(folder, exist_ok=True)
    image.save(os.path.join(folder, name + ".png"), optimize=False)
    with open(os.path.join(folder, name + ".txt"), "w", encoding="utf-8") as f:
        f.write(text.rstrip("\n") + "\n")


def fits(page, box, width, height, margin=4):
    return box is not None and box[2] <= width - margin and box[3] <= height - margin



def coverage(image, background, foreground):
    """How much of the ink each pixel holds, 0 to 1, from its lightness."""
    grey = numpy.asarray(image.convert("L")).astype(numpy.float32)
    low, high = (sum(hex_rgb(c)) / 3 for c in (background, foreground))
    return numpy.clip((grey - low) / (high - low), 0, 1)


def transparent(image, background, foreground, ink, under, rng):
    """The text alone over full transparency: `ink` where it is drawn, `under`
    kept under the fully transparent pixels."""
    alpha = coverage(image, background, foreground)
    h, w = alpha.shape
    if under == "noise":
        noise = numpy.random.default_rng(rng.randrange(2**32))
        rgb = noise.integers(0, 256, size=(h, w, 3), dtype=numpy.uint8)
    else:
        rgb = numpy.full((h, w, 3), 0 if under == "black" else 255, dtype=numpy.uint8)
    ink_value = 0 if ink == "black" else 255
    drawn = alpha > 0
    rgb[drawn] = ink_value
    rgba = numpy.dstack([rgb, numpy.round(alpha * 255).astype(numpy.uint8)])
    return Image.fromarray(rgba, "RGBA")

