"""The texts of the screen-text hard cases and layouts (screenText.py --cases):
Debian's English and Chinese man pages and message catalogues, cut to the
length a picture wants."""
import glob
import re

import screenText
import screenTextLatin


def english_prose(rng, count, least=0):
    """Paragraphs of English man pages, `least` characters long or more."""
    pages = screenTextLatin.sources("man")
    out = []
    while len(out) < count:
        out += [p for p in screenTextLatin.english_paragraphs(rng.choice(pages))
                if len(p) >= least and p not in out][:3]
    return out[:count]


def chinese_prose(rng, count, least=0):
    pages = sorted(glob.glob("/usr/share/man/zh_CN/man1/*.1.gz"))
    out = []
    while len(out) < count:
        out += [p for p in screenText.man_paragraphs(rng.choice(pages))
                if least <= len(p) <= max(300, 2 * least) and p not in out][:3]
    return out[:count]


def catalogues():
    return sorted(glob.glob("/usr/share/locale/zh_CN/LC_MESSAGES/*.mo"))


def english_ui(rng, count):
    out = []
    files = catalogues()
    while len(out) < count:
        out += rng.sample(screenTextLatin.catalogue_texts(rng.choice(files), "ui") or [""], 1)
    return [t for t in out if t][:count] or english_ui(rng, count)


def chinese_ui(rng, count):
    out = []
    files = catalogues()
    while len(out) < count:
        items = screenText.catalogue_messages(rng.choice(files))
        if items:
            out.append(rng.choice(items))
    return out[:count]


def piece(text, rng, low, high, chinese):
    """A line's worth of `text`: low to high characters, cut at a space for Latin."""
    want = rng.randint(low, high)
    if chinese:
        start = rng.randint(0, max(0, len(text) - want))
        end = min(len(text), start + want)
        # Never through a Latin word.
        latin = re.compile(r"[A-Za-z0-9_]")
        while 0 < start < len(text) and latin.match(text[start - 1]) and latin.match(text[start]):
            start -= 1
        while 0 < end < len(text) and latin.match(text[end - 1]) and latin.match(text[end]):
            end += 1
        return text[start:end].strip()
    words, out = text.split(), []
    start = rng.randint(0, max(0, len(words) - 3))
    for word in words[start:]:
        if out and len(" ".join(out + [word])) > want:
            break
        out.append(word)
    return " ".join(out)


def unbroken(text):
    return screenTextLatin.unbroken(text)

