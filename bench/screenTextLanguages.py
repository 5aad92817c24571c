"""Screen text in every recognition language, built by screenText.py
--languages (needs Pillow and NumPy: python3-pil and python3-numpy).

The texts are Debian's own message catalogues under /usr/share/locale (ja, ko,
zh_TW, zh_CN, fr, de, it, es, pt, ru) of a fixed list of packages, drawn by
headless Chromium:

- lines: four catalogue messages a picture, one a line, in two fonts of the
  language, 13 to 20 px, light and dark, cropped to the text with a margin;
- vertical columns: Chinese and Japanese messages set top to bottom, columns
  right to left (writing-mode: vertical-rl), in a sans and a serif font;
- a mixed page: a vertical title beside horizontal lines, Chinese and Japanese.

Each case is a folder of NAME.png beside NAME.txt (one line per line or
column, in reading order: columns right to left, the title first). cases.txt
lists them: folder, the language's code for Tesseract, what it holds, the
recognition language 离线OCR reads it as, and the `tesseract` command's -l
when it differs from the language's.

Every choice comes from fixed seeds, so a run builds the same pictures from
the same packages and fonts.
"""
import gettext
import glob
import html
import os
import random
import re

import screenText
import screenTextDrawing
from screenTextDrawing import ink_box, save, with_margin

LIGHT, DARK = screenText.THEMES

KANA = re.compile(r"[\u3040-\u30ff]")
HAN = re.compile(r"[\u3400-\u4dbf\u4e00-\u9fff]")
HANGUL = re.compile(r"[\uac00-\ud7af]")
CYRILLIC = re.compile(r"[\u0400-\u04ff]")
LATIN = re.compile(r"[A-Za-z\u00c0-\u024f]")
ASCII_WORD = re.compile(r"[A-Za-z0-9]")

# code: (fonts, which messages are the language's own text)
LANGUAGES = {
    "ja": (["Noto Sans CJK JP", "Noto Serif CJK JP"], lambda t: len(KANA.findall(t)) >= 3),
    "ko": (["Noto Sans CJK KR", "Noto Serif CJK KR"], lambda t: len(HANGUL.findall(t)) >= 4),
    "zh_TW": (["Noto Sans CJK TC", "AR PL UMing TW"], lambda t: len(HAN.findall(t)) >= 5),
    "ru": (["DejaVu Sans", "Liberation Serif"], lambda t: len(CYRILLIC.findall(t)) >= 8),
}
for code in ("fr", "de", "it", "es", "pt"):
    LANGUAGES[code] = (["DejaVu Sans", "Liberation Serif"],
                       lambda t: len(LATIN.findall(t)) >= 10)
# Catalogues of packages every Debian system or scripts/setup.sh --bench has,
# so that the same set is built everywhere.
DOMAINS = ["coreutils", "libc", "apt", "dpkg", "bash", "grep", "findutils", "sed", "tar",
           "man-db", "gettext-runtime", "gettext-tools", "Linux-PAM", "shadow", "glib20", "gtk30"]
SIZES = [13, 14, 15, 16, 18, 20]
PICTURES_PER_LANGUAGE = 6
LINES_PER_PICTURE = 4
COLUMN_FONTS = {"zh_CN": ["Noto Sans CJK SC", "Noto Serif CJK SC"],
                "ja": ["Noto Sans CJK JP", "Noto Serif CJK JP"]}
COLUMN_SIZES = [16, 18, 20, 24]
COLUMNS_PER_PICTURE = 5
COLUMN_CELLS = 18  # characters a column holds


def messages(code):
    """The language's catalogue messages that make one plain line of screen
    text: no format directives, escapes, mark-up or line breaks."""
    fonts, own = LANGUAGES.get(code, (None, lambda t: len(HAN.findall(t)) >= 4))
    out = set()
    for domain in DOMAINS:
        path = "/usr/share/locale/%s/LC_MESSAGES/%s.mo" % (code, domain)
        if not os.path.exists(path):
            continue
        try:
            with open(path, "rb") as f:
                catalogue = gettext.GNUTranslations(f)._catalog
        except Exception:  # a catalogue Python cannot parse is not needed
            continue
        for key, text in catalogue.items():
            if not key or not isinstance(text, str):
                continue
            if any(c in text for c in "%\\$<>&_{}\n\t") or text != text.strip():
                continue
            text = " ".join(text.split())
            if 8 <= len(text) <= 48 and own(text):
                out.add(text)
    return sorted(out)


def vertical_messages(code):
    """Messages for columns: CJK only (Latin would be turned on its side),
    short enough for one column."""
    return [t for t in messages(code)
            if not ASCII_WORD.search(t) and " " not in t and 5 <= len(t) <= COLUMN_CELLS - 2]


def shoot(renderer, css, body, width, height, background, margin):
    page = renderer.page(css, body, width, height)
    box = ink_box(page, background)
    if not screenTextDrawing.fits(page, box, width, height):
        return None
    return with_margin(page, box, margin, background)


def line_cases(renderer, out, add):
    for code, (fonts, _) in LANGUAGES.items():
        rng = random.Random("lines-" + code)
        texts = messages(code)
        if len(texts) < PICTURES_PER_LANGUAGE * LINES_PER_PICTURE:
            continue
        chosen = rng.sample(texts, PICTURES_PER_LANGUAGE * LINES_PER_PICTURE)
        folder = os.path.join(out, "lines-" + code)
        for i in range(PICTURES_PER_LANGUAGE):
            lines = chosen[i * LINES_PER_PICTURE:(i + 1) * LINES_PER_PICTURE]
            font = fonts[i % len(fonts)]
            size = SIZES[i % len(SIZES)]
            background, foreground = (LIGHT, DARK)[(i // 2) % 2]
            css = ("body{background:%s;color:%s;font-family:'%s';font-size:%dpx;"
                   "line-height:1.6;padding:16px}p{margin:0;white-space:nowrap}" % (
                       background, foreground, font, size))
            body = "".join("<p>%s</p>" % html.escape(t) for t in lines)
            picture = shoot(renderer, css, body, 1400, 400, background, 4 + i % 6)
            if picture is not None:
                save(folder, "%02d_%s_%dpx" % (i, font.replace(" ", ""), size), picture,
                     "\n".join(lines))
        add("lines-" + code, code, "catalogue lines, two fonts, 13-20 px", code)
        if code in ("ja", "ko", "ru"):
            # The same pictures under the default 中英: other scripts found per line.
            add("lines-" + code, code, "the same lines read as 中英", "zh")


def columns_css(font, size, background, foreground):
    return ("body{background:%s;color:%s;font-family:'%s';font-size:%dpx;padding:16px}"
            "main{writing-mode:vertical-rl;height:%dpx;line-height:1.7}"
            "p{margin:0 0 0 0.4em;white-space:nowrap}" % (
                background, foreground, font, size, COLUMN_CELLS * size))


def column_cases(renderer, out, add):
    for code, fonts in COLUMN_FONTS.items():
        texts = vertical_messages(code)
        if len(texts) < 40:
            continue
        for f, font in enumerate(fonts):
            rng = random.Random("columns-%s-%d" % (code, f))
            folder = os.path.join(out, "vertical-%s-%s" % (code, "sans" if f == 0 else "serif"))
            for i in range(4):
                columns = rng.sample(texts, COLUMNS_PER_PICTURE - i % 2)
                size = COLUMN_SIZES[(i + f) % len(COLUMN_SIZES)]
                background, foreground = (LIGHT, DARK)[i // 2 % 2]
                body = "<main>%s</main>" % "".join("<p>%s</p>" % html.escape(t)
                                                   for t in columns)
                picture = shoot(renderer, columns_css(font, size, background, foreground), body,
                                1200, COLUMN_CELLS * size + 64, background, 6 + i * 3)
                if picture is not None:
                    save(folder, "%02d_%dpx" % (i, size), picture, "\n".join(columns))
        language = "jpn_vert" if code == "ja" else "chi_sim_vert"
        tess = "ja" if code == "ja" else "zh"
        for style in ("sans", "serif"):
            what = "columns top to bottom, right to left, %s" % style
            add("vertical-%s-%s" % (code, style), tess, what, tess, language)
            if code == "ja":
                add("vertical-%s-%s" % (code, style), tess, what + ", read as 中英", "zh",
                    language)


def mixed_cases(renderer, out, add):
    """A vertical title at the page's right (or left) edge beside lines of
    horizontal text."""
    for code, fonts in COLUMN_FONTS.items():
        rng = random.Random("mixed-" + code)
        titles = vertical_messages(code)
        lines = [t for t in messages(code) if len(t) <= 30]
        folder = os.path.join(out, "mixed-" + code)
        for i in range(4):
            title = rng.choice(titles)
            text = rng.sample(lines, 4)
            font = fonts[i % 2]
            background, foreground = (LIGHT, DARK)[i // 2 % 2]
            direction = "row-reverse" if i % 2 == 0 else "row"
            css = ("body{background:%s;color:%s;font-family:'%s';font-size:16px;padding:16px}"
                   "main{display:flex;flex-direction:%s;align-items:flex-start;gap:28px}"
                   "h1{writing-mode:vertical-rl;font-size:26px;margin:0;white-space:nowrap}"
                   "p{margin:0;line-height:1.7;white-space:nowrap}" % (
                       background, foreground, font, direction))
            body = "<main><h1>%s</h1><div>%s</div></main>" % (
                html.escape(title), "".join("<p>%s</p>" % html.escape(t) for t in text))
            picture = shoot(renderer, css, body, 1200, 700, background, 8)
            if picture is not None:
                save(folder, "%02d_%s" % (i, "title-right" if i % 2 == 0 else "title-left"),
                     picture, "\n".join([title] + text))
        tess = "ja" if code == "ja" else "zh"
        add("mixed-" + code, tess, "a vertical title beside horizontal lines", tess)


def build(out):
    import tempfile
    listed = []

    def add(folder, language, what, offline, command=""):
        if os.path.isdir(os.path.join(out, folder)):
            listed.append("\t".join([folder, language, what, offline, command]))

    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        renderer = screenTextDrawing.Renderer(scratch)
        line_cases(renderer, out, add)
        column_cases(renderer, out, add)
        mixed_cases(renderer, out, add)
    with open(os.path.join(out, "cases.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(listed) + "\n")
    pictures = len(glob.glob(os.path.join(out, "*", "*.png")))
    print("%d cases, %d pictures in %s" % (len(listed), pictures, out))
