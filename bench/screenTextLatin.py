"""The English and mixed screen-text set, built by screenText.py --latin.

Texts Debian ships and nobody on the team wrote: paragraphs of the English man
pages, the English source strings of the message catalogues (menu and dialog
texts), C code from /usr/include, and for mixed text the zh_CN man pages and
translations that carry Latin words. Latin fonts DejaVu, Liberation and Noto
(monospace ones for code; a Chinese font behind them for mixed text), 11 to
20 px, light and dark.

The set is split in two by source file, never by picture: tune/ for choosing
thresholds, report/ for the figures quoted, so no text of one is in the
other. Names start with the kind: en (prose and interface text), code or mixed.
"""
import glob
import gettext
import html
import os
import re
import tempfile
import zlib

import screenText

PROPORTIONAL = ["DejaVu Sans", "Liberation Sans", "Noto Sans", "DejaVu Serif",
                "Liberation Serif", "Noto Serif"]
MONOSPACE = ["DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono CJK SC"]
CJK_BEHIND = "Noto Sans CJK SC"
SIZES = [11, 12, 13, 14, 15, 16, 17, 18, 19, 20]
KINDS = ["man", "ui", "code", "mixed"]
LATIN_WORD = re.compile(r"[A-Za-z]{2,}")
# Catalogue texts with markup, format directives or mnemonics are not what a
# screen shows.
NOT_SCREEN_TEXT = re.compile(r"[%\\$<>_&{}|\t]")


def split_of(path):
    return "report" if zlib.crc32(os.path.basename(path).encode()) % 2 else "tune"


def english_paragraphs(page):
    return [p for p in screenText.all_man_paragraphs(page) if p.isascii() and
            len(p.split()) >= 6 and len(LATIN_WORD.findall(p)) >= 4 and
            max(len(w) for w in p.split()) <= 30]


def unbroken(text):
    """The text with line breaks only at its spaces: a browser also breaks
    after hyphens, which would put a break where the truth has none."""
    return " ".join("<w>%s</w>" % html.escape(word) if word.isascii() else html.escape(word)
                    for word in text.split(" "))


def mixed_paragraphs(page):
    return [p for p in screenText.man_paragraphs(page)
            if len(LATIN_WORD.findall(p)) >= 2 and len(p) <= 400 and
            max(len(w) for w in p.split()) <= 30]


def catalogue_texts(path, want):
    with open(path, "rb") as f:
        catalogue = gettext.GNUTranslations(f)._catalog
    texts = []
    for key, text in sorted(catalogue.items(), key=lambda kv: str(kv[0])):
        source = key[0] if isinstance(key, tuple) else key
        chosen = source if want == "ui" else text
        if not chosen or not isinstance(chosen, str):
            continue
        chosen = " ".join(chosen.split())
        if NOT_SCREEN_TEXT.search(chosen) or not 3 <= len(chosen) <= 60:
            continue
        han = len(screenText.HAN.findall(chosen))
        if want == "ui" and chosen.isascii() and LATIN_WORD.search(chosen):
            texts.append(chosen)
        elif want == "mixed" and han >= 2 and LATIN_WORD.search(chosen):
            texts.append(chosen)
    return texts


def code_blocks(header, size):
    """Runs of consecutive lines short enough not to wrap, blank ones kept
    inside, as a screen shows them."""
    fits = int((screenText.WIDTH - 30) / (0.6 * size))
    try:
        with open(header, encoding="utf-8") as f:
            lines = [line.rstrip().expandtabs(4) for line in f]
    except (UnicodeDecodeError, OSError):
        return []
    blocks, current = [], []
    for line in lines + ["\x00"]:
        if len(line) <= fits and line.isascii() and "\x00" not in line:
            current.append(line)
            continue
        while current and not current[-1].strip():
            current.pop()
        while current and not current[0].strip():
            current.pop(0)
        if len(current) >= 3:
            blocks.append(current)
        current = []
    return blocks


def sources(kind):
    if kind == "man":
        # One page per command family: thousands of pages of one program
        # would otherwise make up most of the set.
        pages = {}
        for page in sorted(glob.glob("/usr/share/man/man1/*.1.gz")):
            pages.setdefault(re.split(r"[-_.]", os.path.basename(page))[0], page)
        return sorted(pages.values())
    if kind == "ui":
        return sorted(glob.glob("/usr/share/locale/zh_CN/LC_MESSAGES/*.mo"))
    if kind == "code":
        return sorted(glob.glob("/usr/include/*.h"))
    return (sorted(glob.glob("/usr/share/man/zh_CN/man1/*.1.gz")) +
            sorted(glob.glob("/usr/share/locale/zh_CN/LC_MESSAGES/*.mo")))


def latin(out, count):
    pools = {}
    for kind in KINDS:
        files = sources(kind)
        if not files:
            raise SystemExit("screenText.py: no %s sources (scripts/setup.sh --bench)" % kind)
        for split in ("tune", "report"):
            pools[kind, split] = [f for f in files if split_of(f) == split]
    chromium = screenText.browser()
    made = {"tune": 0, "report": 0}
    step = 0
    with tempfile.TemporaryDirectory() as scratch:
        while sum(made.values()) < count and step < 20 * count:
            step += 1
            n = sum(made.values())
            split = ("tune", "report")[n % 2]
            kind = KINDS[(n // 2) % len(KINDS)]
            size = SIZES[(n * 3 + n // 20) % len(SIZES)]
            dark = (n // 3) % 2 == 1
            background, foreground = screenText.THEMES[1 if dark else 0]
            pool = pools[kind, split]
            source = pool[(step * 7919) % len(pool)]
            # About 250 px of text in lines of ~470 px; Latin letters ~0.5 em.
            budget = int(230 * 470 / (1.5 * size * size * 0.5))
            if kind == "code":
                font = MONOSPACE[n % len(MONOSPACE)]
                blocks = code_blocks(source, size)
                if not blocks:
                    continue
                block = blocks[step % len(blocks)][:int(230 / (1.3 * size))]
                while not block[-1].strip():
                    block.pop()
                lines = block
                body = "<pre>%s</pre>" % html.escape("\n".join(block))
                style = "pre{margin:0;font:inherit;line-height:1.3}"
            else:
                font = PROPORTIONAL[n % len(PROPORTIONAL)]
                if kind == "man":
                    items = english_paragraphs(source)
                elif kind == "ui":
                    items = catalogue_texts(source, "ui")
                elif source.endswith(".mo"):
                    items = catalogue_texts(source, "mixed")
                else:
                    items = mixed_paragraphs(source)
                if len(items) < 2:
                    continue
                if kind == "mixed":
                    budget = int(budget * 0.6)  # Chinese characters are twice as wide
                lines = screenText.chunk(items, budget, (step * 13) % len(items))
                tag = "p" if kind == "man" or not source.endswith(".mo") else "span"
                body = "".join("<%s>%s</%s>" % (tag, unbroken(t), tag) for t in lines)
                style = "p{margin:0 0 .4em 0}span{margin-right:1.5em}w{white-space:nowrap}"
            family = "'%s'" % font
            if kind == "mixed":
                family += ",'%s'" % CJK_BEHIND
            css = ("body{margin:0;background:%s;color:%s;font-family:%s;font-size:%dpx;"
                   "line-height:1.5}main{width:%dpx;padding:10px}%s" % (
                       background, foreground, family, size, screenText.WIDTH - 20, style))
            stem = re.sub(r"[^A-Za-z0-9]+", "", os.path.basename(source).split(".")[0])[:16]
            name = "%s_%02d_%s_%s_%dpx_%s" % ("en" if kind in ("man", "ui") else kind,
                                             n, stem, font.replace(" ", ""), size,
                                             "dark" if dark else "light")
            folder = os.path.join(out, split)
            os.makedirs(folder, exist_ok=True)
            if not screenText.shoot(chromium, scratch, folder, name, body, css, background,
                                    3 + n % 9):
                continue
            with open(os.path.join(folder, name + ".txt"), "w", encoding="utf-8") as f:
                f.write("\n".join(lines) + "\n")
            made[split] += 1
    print("%d tuning and %d report pictures in %s" % (made["tune"], made["report"], out))
