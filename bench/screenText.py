#!/usr/bin/env python3
"""Builds a set of screen-text pictures with their ground truth.

The texts are ones Debian ships and nobody on the team wrote: the Chinese man
pages of manpages-zh and the zh_CN message catalogues under /usr/share/locale.
Each text is laid out as a small web page in one of several Chinese fonts,
12 to 20 px, light or dark, photographed by headless Chromium and cropped to
the text with a margin, as a dragged region would be. Beside each NAME.png
lies NAME.txt, the text on it. The choice is fixed, so every run builds the
same set from the same packages.

With --latin it builds the English and mixed set instead (screenTextLatin.py),
with --cases the hard cases and layouts (screenTextCases.py), with --languages
every recognition language, vertical columns and a mixed page
(screenTextLanguages.py).

usage: screenText.py [--latin | --cases | --languages] OUTPUT_FOLDER [COUNT]
"""
import gettext
import glob
import html
import os
import re
import subprocess
import sys
import tempfile

FONTS = ["Noto Sans CJK SC", "Noto Serif CJK SC", "WenQuanYi Zen Hei", "WenQuanYi Micro Hei",
         "AR PL UKai CN", "AR PL UMing CN"]
SIZES = [12, 13, 14, 15, 16, 18, 20]
THEMES = [("#ffffff", "#1f1f1f"), ("#1e1e1e", "#d4d4d4")]  # light, dark
WIDTH = 500
HAN = re.compile(r"[\u4e00-\u9fff]")


def all_man_paragraphs(page):
    env = dict(os.environ, MANWIDTH="200", LANG="C.UTF-8")
    out = subprocess.run(["man", "-l", page], capture_output=True, text=True, env=env).stdout
    out = subprocess.run(["col", "-b"], input=out, capture_output=True, text=True).stdout
    paragraphs, current = [], []
    for line in out.splitlines()[1:-1]:  # no running head or foot
        line = " ".join(line.split())
        if line:
            current.append(line)
        elif current:
            paragraphs.append(" ".join(current))
            current = []
    if current:
        paragraphs.append(" ".join(current))
    return paragraphs


def man_paragraphs(page):
    return [p for p in all_man_paragraphs(page) if len(HAN.findall(p)) >= 8]


def catalogue_messages(path):
    with open(path, "rb") as f:
        catalogue = gettext.GNUTranslations(f)._catalog
    messages = []
    for key, text in sorted(catalogue.items(), key=lambda kv: str(kv[0])):
        if not key or not isinstance(text, str):
            continue
        text = " ".join(text.split())
        # Format directives and escapes are not screen text.
        if "%" in text or "\\" in text or "$" in text:
            continue
        if 6 <= len(text) <= 60 and len(HAN.findall(text)) >= 4 and "<" not in text:
            messages.append(text)
    return messages


def chunk(items, budget, start):
    picked, used = [], 0
    for item in items[start:] + items[:start]:
        if used + len(item) > budget and picked:
            break
        picked.append(item[:budget])
        used += len(item)
    return picked


def browser():
    chromium = next((c for c in ("chromium", "chromium-browser") if
                     subprocess.run(["which", c], capture_output=True).returncode == 0), None)
    if not chromium:
        sys.exit("screenText.py: needs chromium (scripts/setup.sh --bench)")
    return chromium


def shoot(chromium, scratch, out, name, body, css, background, margin):
    """Renders one page and keeps it cropped to its text; False when the text
    ran off the page."""
    page_html = os.path.join(scratch, name + ".html")
    with open(page_html, "w", encoding="utf-8") as f:
        f.write("<!doctype html><html><head><meta charset='utf-8'><style>%s</style></head>"
                "<body><main>%s</main></body></html>" % (css, body))
    shot = os.path.join(scratch, name + ".png")
    subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu",
                    "--hide-scrollbars", "--force-device-scale-factor=1",
                    "--window-size=%d,700" % WIDTH, "--screenshot=" + shot,
                    "file://" + page_html],
                   capture_output=True, timeout=120, check=True)
    height = subprocess.run(["identify", "-format", "%h", shot + "[0]"],
                            capture_output=True, text=True).stdout
    target = os.path.join(out, name + ".png")
    subprocess.run(["convert", shot, "-trim", "+repage", "-bordercolor", background,
                    "-border", str(margin), target], check=True)
    trimmed = subprocess.run(["identify", "-format", "%h", target],
                             capture_output=True, text=True).stdout
    if int(trimmed) - 2 * margin >= int(height) - 12:
        os.remove(target)
        return False
    return True


def chinese(out, count):
    pages = sorted(glob.glob("/usr/share/man/zh_CN/man1/*.1.gz"))
    catalogues = sorted(glob.glob("/usr/share/locale/zh_CN/LC_MESSAGES/*.mo"))
    if not pages or not catalogues:
        sys.exit("screenText.py: needs manpages-zh and zh_CN catalogues (scripts/setup.sh --bench)")
    chromium = browser()
    os.makedirs(out, exist_ok=True)

    made = 0
    step = 0
    with tempfile.TemporaryDirectory() as scratch:
        while made < count and step < 10 * count:
            step += 1
            size = SIZES[made % len(SIZES)]
            font = FONTS[made % len(FONTS)]
            background, foreground = THEMES[(made // len(FONTS)) % 2]
            # About 250 px of text: lines of 1.5 em, ~470 px of characters each.
            budget = int(230 * 470 / (1.5 * size * size))
            if made % 2 == 0:
                page = pages[(made * 37) % len(pages)]
                items = man_paragraphs(page)
                source = os.path.basename(page)
                block = "p"
                style = "p{margin:0 0 .4em 0}"
            else:
                catalogue = catalogues[(made * 7) % len(catalogues)]
                items = catalogue_messages(catalogue)
                source = os.path.basename(catalogue)
                block = "span"  # short messages flow along the lines, as in a dialog
                style = "span{margin-right:1.5em}"
            if len(items) < 2:
                continue
            lines = chunk(items, budget, (made * 13) % len(items))
            name = "%02d_%s_%s_%dpx_%s" % (made, source.split(".")[0],
                                           font.replace(" ", ""), size,
                                           "dark" if made // len(FONTS) % 2 else "light")
            css = ("body{margin:0;background:%s;color:%s;font-family:'%s';font-size:%dpx;"
                   "line-height:1.5}main{width:%dpx;padding:10px}%s" % (
                       background, foreground, font, size, WIDTH - 20, style))
            body = "".join("<%s>%s</%s>" % (block, html.escape(t), block) for t in lines)
            if not shoot(chromium, scratch, out, name, body, css, background, 3 + made % 9):
                continue
            with open(os.path.join(out, name + ".txt"), "w", encoding="utf-8") as f:
                f.write("\n".join(lines) + "\n")
            made += 1
    print("%d pictures in %s" % (made, out))


def main():
    args = sys.argv[1:]
    if args and args[0] == "--latin":
        import screenTextLatin
        screenTextLatin.latin(args[1], int(args[2]) if len(args) > 2 else 48)
        return
    if args and args[0] == "--cases":
        import screenTextCases
        screenTextCases.build(args[1])
        return
    if args and args[0] == "--languages":
        import screenTextLanguages
        screenTextLanguages.build(args[1])
        return
    if not args:
        sys.exit(__doc__)
    chinese(args[0], int(args[1]) if len(args) > 1 else 20)


if __name__ == "__main__":
    main()
