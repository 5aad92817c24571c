"""Hard cases of screen text, built by screenText.py --cases (needs Pillow and
NumPy: python3-pil and python3-numpy).

Made from the same sources as the other sets (Debian's English and Chinese man
pages, message catalogues and C headers), drawn by headless Chromium, then cut
and turned here:

- lines cropped to the ink, with 1 px margins, and with today's 8 px margins as
  the reference, in several fonts and sizes down to 9 px;
- the same lines tilted by 0.5 to 5 degrees either way;
- paragraphs straight, turned by 90, 180 and 270 degrees, and tilted;
- black and white text on transparent backgrounds, with black, white or noise
  stored under the fully transparent pixels;
- a dense page, the same page as a scan (300 dpi, grey paper, grain, blur,
  askew, JPEG) and a 3840x2160 screen full of text;
- layouts: two and three columns of prose, tables with and without rules, a
  label/value dialog, indented code in a light and a dark editor theme, and a
  page with a heading, columns, a figure and its caption.

Each case is a folder of NAME.png beside NAME.txt, its text in reading order:
cells of a table row (and a dialog's label and value) separated by a tab,
code lines with their indentation. cases.txt lists the cases in the order the
benchmark shows them: folder, recognition language, what it holds.

Every choice comes from fixed seeds, so a run builds the same pictures from
the same packages and fonts. The drawing and cutting are in
screenTextDrawing.py, the texts in screenTextProse.py.
"""
import glob
import html
import os
import random

import numpy
from PIL import Image

import screenText
import screenTextLatin
from screenTextDrawing import Renderer, fits, hex_rgb, ink_box, save, transparent, with_margin
from screenTextProse import chinese_prose, english_prose, chinese_ui, english_ui, piece, unbroken

ZH_FONTS = screenText.FONTS
EN_FONTS = screenTextLatin.PROPORTIONAL + ["DejaVu Sans Mono", "Liberation Mono"]
MONO = ["DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono CJK SC"]
LINE_SIZES = [9, 10, 11, 12, 13, 14, 16, 18, 20, 24, 28, 32]
ANGLES = [0.5, -1, 1.5, -2, 3, -5, -0.5, 1, -1.5, 2, -3, 5]
LINES_PER_LANGUAGE = 12
LIGHT, DARK = screenText.THEMES
# Fully transparent pixels keep a colour of their own; tools store all sorts.
UNDER = ["black", "white", "noise"]


# ---- Lines: tight, 1 px, 8 px, tilted, transparent --------------------------

def line_texts(rng, chinese):
    if chinese:
        prose = chinese_prose(rng, LINES_PER_LANGUAGE)
        ui = chinese_ui(rng, LINES_PER_LANGUAGE)
    else:
        prose = english_prose(rng, LINES_PER_LANGUAGE)
        ui = english_ui(rng, LINES_PER_LANGUAGE)
    out = []
    for i in range(LINES_PER_LANGUAGE):
        if i % 3 == 2:
            out.append(ui[i])  # menu and dialog texts, as they stand
        elif chinese:
            out.append(piece(prose[i], rng, 8, 30, True))
        else:
            out.append(piece(prose[i], rng, 20, 70, False))
    return out


def render_lines(renderer, texts, chinese):
    """One page of lines, each in a band of its own; per line its band's
    pixels, background and ink box, or None when it ran off the page."""
    width = 1800
    fonts = ZH_FONTS if chinese else EN_FONTS
    bands, top, body = [], 0, []
    for i, text in enumerate(texts):
        size = LINE_SIZES[i % len(LINE_SIZES)]
        font = fonts[(i * 5) % len(fonts)]
        background, foreground = (LIGHT, DARK)[(i // 2) % 2]
        pitch = 3 * size + 24
        body.append("<div style=\"position:absolute;left:0;top:%dpx;width:%dpx;height:%dpx;"
                    "background:%s;color:%s;font-family:'%s';font-size:%dpx;"
                    "line-height:%dpx;padding-left:20px;white-space:nowrap;box-sizing:border-box;"
                    "padding-top:%dpx\">%s</div>" % (
                        top, width, pitch, background, foreground, font, size, size * 2, size // 2 + 12,
                        html.escape(text)))
        bands.append((top, pitch, background, font, size))
        top += pitch
    page = renderer.page("", "".join(body), width, top)
    out = []
    for top, pitch, background, font, size in bands:
        band = page.crop((0, top, width, top + pitch))
        box = ink_box(band, background)
        ok = box is not None and box[2] < width - 16 and box[1] >= 8 and box[3] <= pitch - 8
        out.append((band, background, box, font, size) if ok else None)
    return out


def line_cases(renderer, out, add):
    for language in ("en", "zh"):
        chinese = language == "zh"
        rng = random.Random("lines-" + language)
        texts = line_texts(rng, chinese)
        rendered = render_lines(renderer, texts, chinese)
        for i, (text, line) in enumerate(zip(texts, rendered)):
            if line is None:
                continue
            band, background, box, font, size = line
            stem = "%02d_%s_%dpx_%s" % (i, font.replace(" ", ""), size,
                                        "dark" if background == DARK[0] else "light")
            padded = with_margin(band, box, 8, background)
            save(os.path.join(out, "pad8-" + language), stem, padded, text)
            save(os.path.join(out, "ink0-" + language), stem, band.crop(box), text)
            save(os.path.join(out, "ink1-" + language), stem,
                 with_margin(band, box, 1, background), text)
            angle = ANGLES[i % len(ANGLES)]
            tilted = padded.rotate(angle, resample=Image.BICUBIC, expand=True,
                                   fillcolor=hex_rgb(background))
            save(os.path.join(out, "tilt-" + language), "%s_%+.1fdeg" % (stem, angle), tilted,
                 text)
            if i < 6:
                ink = ("black", "white")[i % 2]
                under = UNDER[(i // 2) % 3]
                foreground = DARK[1] if background == DARK[0] else LIGHT[1]
                picture = transparent(with_margin(band, box, 4, background), background,
                                      foreground, ink, under, rng)
                save(os.path.join(out, "alpha-%s-%s" % (ink, language)),
                     "%s_under%s" % (stem, under), picture, text)
    for language in ("en", "zh"):
        add("pad8-" + language, language, "lines with 8 px margins (the reference)")
        add("ink0-" + language, language, "the same lines cropped to the ink")
        add("ink1-" + language, language, "the same lines with 1 px margins")
        add("tilt-" + language, language, "the same lines tilted by 0.5 to 5 degrees")
    for language in ("en", "zh"):
        for ink in ("black", "white"):
            add("alpha-%s-%s" % (ink, language), language,
                "%s text over transparency, black, white or noise under it" % ink)


# ---- Paragraphs: straight, turned, tilted, transparent -----------------------

def paragraph_page(renderer, texts, chinese, font, size, theme, width=500):
    background, foreground = theme
    css = ("body{background:%s;color:%s;font-family:'%s';font-size:%dpx;line-height:1.5}"
           "main{width:%dpx;padding:16px}p{margin:0 0 .4em 0}w{white-space:nowrap}" % (
               background, foreground, font, size, width, ))
    body = "<main>%s</main>" % "".join(
        "<p>%s</p>" % (html.escape(t) if chinese else unbroken(t)) for t in texts)
    page = renderer.page(css, body, width + 64, 1400)
    box = ink_box(page, background)
    if not fits(page, box, width + 64, 1400, 16):
        return None
    return with_margin(page, box, 8, background), background, foreground


def paragraph_cases(renderer, out, add):
    for language in ("en", "zh"):
        chinese = language == "zh"
        rng = random.Random("paragraphs-" + language)
        fonts = ZH_FONTS if chinese else screenTextLatin.PROPORTIONAL
        for i in range(3):
            texts = chinese_prose(rng, 2, 60) if chinese else english_prose(rng, 2, 150)
            size = (13, 15, 18)[i]
            theme = (LIGHT, DARK, LIGHT)[i]
            made = paragraph_page(renderer, texts, chinese, fonts[(i * 2) % len(fonts)], size,
                                  theme)
            if made is None:
                continue
            picture, background, foreground = made
            text = "\n".join(texts)
            stem = "%02d_%s_%dpx" % (i, fonts[(i * 2) % len(fonts)].replace(" ", ""), size)
            save(os.path.join(out, "para-" + language), stem, picture, text)
            for turn in (90, 180, 270):
                save(os.path.join(out, "turn%d-%s" % (turn, language)), stem,
                     picture.rotate(turn, expand=True), text)
            angle = (1, -2, 4)[i]
            save(os.path.join(out, "tiltpara-" + language), "%s_%+ddeg" % (stem, angle),
                 picture.rotate(angle, resample=Image.BICUBIC, expand=True,
                                fillcolor=hex_rgb(background)), text)
            if i < 2:
                ink, under = (("black", "black"), ("white", "noise"))[i]
                save(os.path.join(out, "alpha-%s-%s" % (ink, language)),
                     "para%s_under%s" % (stem, under),
                     transparent(picture, background, foreground, ink, under, rng), text)
    for language in ("en", "zh"):
        add("para-" + language, language, "paragraphs, straight (the reference)")
        for turn in (90, 180, 270):
            add("turn%d-%s" % (turn, language), language, "the same turned by %d degrees" % turn)
        add("tiltpara-" + language, language, "the same tilted by 1 to 4 degrees")


# ---- A dense page and a 4K screen --------------------------------------------

def filled(renderer, css, texts, chinese, width, height):
    """As many of `texts` as fit the page, drawn; the page and the texts used."""
    def body(texts):
        return "<main>%s</main>" % "".join(
            "<p>%s</p>" % (html.escape(t) if chinese else unbroken(t)) for t in texts)
    bottoms = renderer.bottoms(css, body(texts), width, height)
    texts = texts[:sum(1 for b in bottoms if b <= height - 24)]
    if not texts:
        return None, []
    return renderer.page(css, body(texts), width, height), texts


def scanned(page, angle, rng):
    """The page as a flatbed scan of its print: 300 dpi, grey paper, grain,
    a little blur, a little askew, saved as JPEG."""
    import io
    from PIL import ImageFilter
    grey = page.convert("L").resize((page.width * 2, page.height * 2), Image.BICUBIC)
    pixels = numpy.asarray(grey).astype(numpy.float32)
    pixels = 235 - (255 - pixels) * 0.8
    pixels += numpy.random.default_rng(rng.randrange(2**32)).normal(0, 8, pixels.shape)
    scan = Image.fromarray(numpy.clip(pixels, 0, 255).astype(numpy.uint8))
    scan = scan.filter(ImageFilter.GaussianBlur(0.8))
    scan = scan.rotate(angle, resample=Image.BICUBIC, expand=True, fillcolor=235)
    stored = io.BytesIO()
    scan.save(stored, "JPEG", quality=75)
    stored.seek(0)
    return Image.open(stored).convert("RGB")


def large_cases(renderer, out, add):
    for language in ("en", "zh"):
        chinese = language == "zh"
        rng = random.Random("large-" + language)
        prose = chinese_prose if chinese else english_prose
        background, foreground = LIGHT
        # A scanned page of small type: A4 at 150 dpi, 12 px text, one column.
        font = "Noto Serif CJK SC" if chinese else "Liberation Serif"
        css = ("body{background:%s;color:%s;font-family:'%s';font-size:12px;line-height:1.3}"
               "main{padding:70px 90px}p{margin:0 0 .5em 0;text-align:justify}"
               "w{white-space:nowrap}" % (background, foreground, font))
        page, used = filled(renderer, css, prose(rng, 60 if chinese else 50, 120 if chinese else 300),
                            chinese, 1240, 1754)
        if page is not None:
            save(os.path.join(out, "dense-" + language), "page_%s_12px" % font.replace(" ", ""),
                 page, "\n".join(used))
            save(os.path.join(out, "scan-" + language), "page_%s_300dpi" % font.replace(" ", ""),
                 scanned(page, 0.7 if chinese else -0.6, rng), "\n".join(used))
        # A 4K screen: a terminal as large as the screen, dark, paging text.
        background, foreground = DARK
        font = "Noto Sans Mono CJK SC" if chinese else "DejaVu Sans Mono"
        css = ("body{background:%s;color:%s;font-family:'%s';font-size:20px;line-height:1.3}"
               "main{padding:12px 16px}p{margin:0 0 1.3em 0}w{white-space:nowrap}" % (
                   background, foreground, font))
        page, used = filled(renderer, css, prose(rng, 120 if chinese else 90, 150 if chinese else 400),
                            chinese, 3840, 2160)
        if page is not None:
            save(os.path.join(out, "screen4k-" + language),
                 "terminal_%s_20px" % font.replace(" ", ""), page, "\n".join(used))
    for language in ("en", "zh"):
        add("dense-" + language, language, "a dense page, 1240x1754, 12 px")
        add("scan-" + language, language, "the same page scanned: 300 dpi, grain, blur, askew")
        add("screen4k-" + language, language, "a 3840x2160 terminal full of text, 20 px")


def build(out):
    import tempfile
    import screenTextLayout
    listed = []

    def add(folder, language, what):
        if os.path.isdir(os.path.join(out, folder)):
            listed.append("%s\t%s\t%s" % (folder, language, what))

    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        renderer = Renderer(scratch)
        line_cases(renderer, out, add)
        paragraph_cases(renderer, out, add)
        large_cases(renderer, out, add)
        screenTextLayout.layout_cases(renderer, out, add)
    with open(os.path.join(out, "cases.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(listed) + "\n")
    pictures = len(glob.glob(os.path.join(out, "*", "*.png")))
    print("%d cases, %d pictures in %s" % (len(listed), pictures, out))
