#!/usr/bin/env python3
"""Builds the batch benchmark's input: full-HD screen pictures of 33 lines each
and a 20-page scanned document, with the text of each beside it.

Each screen is a window of zh_CN catalogue messages (Debian's /usr/share/locale,
text nobody on the team wrote), one message a line as a list or a log shows
them, in one of several Chinese fonts at 14-16 px, light or dark. The pages are
A4 at 150 dpi, black on white, 40 lines of the same messages, joined into
pages.pdf with no text layer, as a scanner writes it. The choice is fixed, so
every run builds the same set.

usage: batchPictures.py OUTPUT_FOLDER [SCREENS]
"""
import gettext
import glob
import os
import re
import sys

from PIL import Image, ImageDraw, ImageFont

HAN = re.compile(r"[\u4e00-\u9fff]")
FONTS = [("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2),
         ("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0),
         ("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 0),
         ("/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc", 2)]
THEMES = [((255, 255, 255), (31, 31, 31)), ((30, 30, 30), (212, 212, 212))]
LINES = 33


def messages():
    out = []
    for path in sorted(glob.glob("/usr/share/locale/zh_CN/LC_MESSAGES/*.mo")):
        with open(path, "rb") as f:
            try:
                catalogue = gettext.GNUTranslations(f)._catalog
            except OSError:
                continue
        for key, text in sorted(catalogue.items(), key=lambda kv: str(kv[0])):
            if not key or not isinstance(text, str):
                continue
            text = " ".join(text.split())
            if "%" in text or "\\" in text or "$" in text or "<" in text:
                continue
            if 8 <= len(text) <= 70 and len(HAN.findall(text)) >= 4:
                out.append(text)
    if len(out) < 1000:
        sys.exit("batchPictures.py: needs the zh_CN catalogues (scripts/setup.sh --bench)")
    return out


def font(n, size):
    path, index = FONTS[n % len(FONTS)]
    if not os.path.exists(path):
        path, index = FONTS[1]
    return ImageFont.truetype(path, size, index=index)


def screen(texts, n, start):
    background, ink = THEMES[(n // 2) % 2]
    size = 14 + n % 3
    picture = Image.new("RGB", (1920, 1080), background)
    draw = ImageDraw.Draw(picture)
    # A title bar and a side bar, as a window on a screen has.
    bar = tuple(max(0, c - 24) if background[0] > 128 else c + 24 for c in background)
    draw.rectangle((0, 0, 1920, 36), fill=bar)
    draw.rectangle((0, 36, 260, 1080), fill=bar)
    face = font(n, size)
    lines = [texts[(start + i) % len(texts)] for i in range(LINES)]
    y = 60
    for line in lines:
        draw.text((300, y), line, font=face, fill=ink)
        y += 30
    return picture, lines


def page(texts, n, start):
    picture = Image.new("RGB", (1240, 1754), (255, 255, 255))
    draw = ImageDraw.Draw(picture)
    face = font(n, 24)
    lines = []
    for i in range(40):
        line = texts[(start + i) % len(texts)][:40]
        lines.append(line)
        draw.text((110, 120 + i * 38), line, font=face, fill=(0, 0, 0))
    return picture, lines


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    texts = messages()
    screens = os.path.join(out, "screens")
    os.makedirs(screens, exist_ok=True)
    for n in range(count):
        picture, lines = screen(texts, n, (n * 97) % len(texts))
        name = os.path.join(screens, "screen-%03d" % n)
        picture.save(name + ".png")
        with open(name + ".txt", "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
    pages, truth = [], []
    for n in range(20):
        picture, lines = page(texts, n, (n * 131 + 7) % len(texts))
        pages.append(picture)
        truth.extend(lines)
    pages[0].save(os.path.join(out, "pages.pdf"), save_all=True, append_images=pages[1:],
                  resolution=150)
    with open(os.path.join(out, "pages.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(truth) + "\n")


if __name__ == "__main__":
    main()
