"""Layout cases of screenText.py --cases: columns, tables, a dialog, code and a
mixed page, each as NAME.png beside NAME.txt in reading order (see
screenTextCases.py)."""
import glob
import html
import os
import random
import re

import screenText
import screenTextCases as cases
import screenTextDrawing as drawing
import screenTextProse as corpus
import screenTextLatin

LIGHT, DARK = screenText.THEMES


def prose(rng, chinese, count):
    if chinese:
        return corpus.chinese_prose(rng, count, 60)
    return corpus.english_prose(rng, count, 150)


def paragraphs_html(texts, chinese):
    return "".join("<p>%s</p>" % (html.escape(t) if chinese else corpus.unbroken(t))
                   for t in texts)


def shot(renderer, css, body, width, background, height=2400):
    """The page cropped to its ink with 12 px around it, or None when it ran
    off the page."""
    page = renderer.page(css, body, width, height)
    box = drawing.ink_box(page, background)
    if not drawing.fits(page, box, width, height, 16):
        return None
    return drawing.with_margin(page, box, 12, background)


def column_cases(renderer, out, add):
    for columns in (2, 3):
        for language in ("en", "zh"):
            chinese = language == "zh"
            rng = random.Random("columns%d-%s" % (columns, language))
            fonts = screenText.FONTS if chinese else screenTextLatin.PROPORTIONAL
            for i in range(2):
                font = fonts[(i * 3 + columns) % len(fonts)]
                size = (14, 16)[i]
                background, foreground = (LIGHT, DARK)[i]
                width = 420 * columns
                texts = prose(rng, chinese, 2 * columns + 1)
                css = ("body{background:%s;color:%s;font-family:'%s';font-size:%dpx;"
                       "line-height:1.45}main{width:%dpx;padding:16px;column-count:%d;"
                       "column-gap:36px}p{margin:0 0 .6em 0;text-align:justify}"
                       "w{white-space:nowrap}" % (background, foreground, font, size, width,
                                                  columns))
                picture = shot(renderer, css, "<main>%s</main>" % paragraphs_html(texts, chinese),
                               width + 64, background)
                if picture is not None:
                    drawing.save(os.path.join(out, "columns%d-%s" % (columns, language)),
                               "%02d_%s_%dpx" % (i, font.replace(" ", ""), size), picture,
                               "\n".join(texts))
    for columns in (2, 3):
        for language in ("en", "zh"):
            add("columns%d-%s" % (columns, language), language,
                "prose in %d columns, read column by column" % columns)


def man_summaries(rng, count):
    """Rows of command, section and summary from the NAME lines of man pages."""
    rows, pages = [], sorted(glob.glob("/usr/share/man/man[1-8]/*.gz"))
    while len(rows) < count:
        page = rng.choice(pages)
        paragraphs = screenText.all_man_paragraphs(page)
        match = re.match(r"^NAME ([\w.+-]+) \\?- (.{8,60})$", paragraphs[0] if paragraphs else "")
        if match and match.group(0).isascii() and match.group(1) not in [r[0] for r in rows]:
            section = os.path.basename(page).split(".")[-2]
            rows.append([match.group(1), section, match.group(2)])
    return rows


def catalogue_pairs(rng, count):
    """Rows of catalogue, English source and Chinese translation."""
    import gettext
    rows, files = [], corpus.catalogues()
    while len(rows) < count:
        path = rng.choice(files)
        with open(path, "rb") as f:
            catalogue = gettext.GNUTranslations(f)._catalog
        pairs = [(k, v) for k, v in sorted(catalogue.items(), key=lambda kv: str(kv[0]))
                 if isinstance(k, str) and isinstance(v, str) and 4 <= len(k) <= 32 and
                 2 <= len(v) <= 16 and k.isascii() and screenText.HAN.search(v) and
                 not screenTextLatin.NOT_SCREEN_TEXT.search(k + v) and "\n" not in k + v]
        if pairs:
            source, text = rng.choice(pairs)
            rows.append([os.path.basename(path)[:-3], " ".join(source.split()),
                         " ".join(text.split())])
    return rows


def table_cases(renderer, out, add):
    for ruled in (True, False):
        for language in ("en", "zh"):
            chinese = language == "zh"
            rng = random.Random("table-%s-%s" % (ruled, language))
            for i in range(2):
                if chinese:
                    head = ["软件包", "原文", "译文"]
                    rows = catalogue_pairs(rng, 9)
                    font = screenText.FONTS[(i * 2 + ruled) % len(screenText.FONTS)]
                else:
                    head = ["Command", "Section", "Summary"]
                    rows = man_summaries(rng, 9)
                    font = screenTextLatin.PROPORTIONAL[(i * 2 + ruled) % 6]
                background, foreground = (LIGHT, DARK)[i]
                cell = ("border:1px solid %s;padding:4px 10px" % ("#888888" if i == 0 else
                                                                 "#5a5a5a")
                        if ruled else "padding:4px 28px 4px 0")
                css = ("body{background:%s;color:%s;font-family:'%s',sans-serif;font-size:%dpx}"
                       "main{padding:16px;display:inline-block}table{border-collapse:collapse}"
                       "td,th{%s;text-align:left;white-space:nowrap}th{font-weight:bold}" % (
                           background, foreground, font, (14, 15)[i], cell))
                body = "<main><table><tr>%s</tr>%s</table></main>" % (
                    "".join("<th>%s</th>" % html.escape(h) for h in head),
                    "".join("<tr>%s</tr>" % "".join("<td>%s</td>" % html.escape(c) for c in r)
                            for r in rows))
                picture = shot(renderer, css, body, 1400, background, 900)
                if picture is not None:
                    name = "table-%s-%s" % ("rules" if ruled else "plain", language)
                    drawing.save(os.path.join(out, name),
                               "%02d_%s" % (i, font.replace(" ", "")), picture,
                               "\n".join("\t".join(r) for r in [head] + rows))
    for ruled in ("rules", "plain"):
        for language in ("en", "zh"):
            add("table-%s-%s" % (ruled, language), language,
                "a table %s rules; cells exact: tab-separated cells" % (
                    "with" if ruled == "rules" else "without"))


def dialog_cases(renderer, out, add):
    for language in ("en", "zh"):
        chinese = language == "zh"
        rng = random.Random("dialog-" + language)
        for i in range(2):
            if chinese:
                labels = [t for t in corpus.chinese_ui(rng, 40) if len(t) <= 10][:7]
                values = [t for t in corpus.chinese_ui(rng, 40) if len(t) <= 18][:7]
                title = corpus.chinese_ui(rng, 1)[0][:16]
                font = ("Noto Sans CJK SC", "WenQuanYi Micro Hei")[i]
            else:
                labels = [t for t in corpus.english_ui(rng, 40) if len(t) <= 24][:7]
                values = [t for t in corpus.english_ui(rng, 40) if len(t) <= 32][:7]
                title = corpus.english_ui(rng, 1)[0][:32]
                font = ("DejaVu Sans", "Noto Sans")[i]
            rows = [[label + (":" if not chinese else "："), value]
                    for label, value in zip(labels, values)]
            background, foreground = (("#f0f0f0", "#202020"), ("#2b2b2b", "#e0e0e0"))[i]
            field = ("#ffffff", "#1e1e1e")[i]
            css = ("body{background:%s;color:%s;font-family:'%s';font-size:%dpx}"
                   "main{padding:14px 18px;display:inline-block}h1{font-size:1.1em;"
                   "margin:0 0 14px 0;font-weight:bold}table{border-spacing:10px 8px}"
                   "td.l{text-align:right;white-space:nowrap}td.v{background:%s;"
                   "border:1px solid #8a8a8a;padding:3px 8px;min-width:260px;"
                   "white-space:nowrap}" % (background, foreground, font, (13, 15)[i], field))
            body = "<main><h1>%s</h1><table>%s</table></main>" % (
                html.escape(title), "".join(
                    "<tr><td class=l>%s</td><td class=v>%s</td></tr>" % (
                        html.escape(l), html.escape(v)) for l, v in rows))
            picture = shot(renderer, css, body, 1200, background, 800)
            if picture is not None:
                drawing.save(os.path.join(out, "dialog-" + language),
                           "%02d_%s" % (i, font.replace(" ", "")), picture,
                           "\n".join([title] + ["\t".join(r) for r in rows]))
    for language in ("en", "zh"):
        add("dialog-" + language, language, "a label/value dialog: rows stay rows")


KEYWORDS = re.compile(r"\b(struct|union|enum|typedef|const|unsigned|signed|int|char|long|"
                      r"short|void|double|float|static|extern|inline|return|if|else|for|"
                      r"while|do|switch|case|break|sizeof|define|ifdef|ifndef|endif|include|"
                      r"undef|elif)\b")
EDITOR_THEMES = {
    "light": {"bg": "#ffffff", "fg": "#000000", "kw": "#0000ff", "comment": "#008000",
              "string": "#a31515", "pp": "#af00db"},
    "dark": {"bg": "#1e1e1e", "fg": "#d4d4d4", "kw": "#569cd6", "comment": "#6a9955",
             "string": "#ce9178", "pp": "#c586c0"},
}


def highlighted(lines, theme):
    """Code coloured as an editor would: comments, strings, keywords."""
    out, in_comment = [], False
    for line in lines:
        parts, rest = [], line
        while rest:
            if in_comment:
                end = rest.find("*/")
                chunk = rest if end < 0 else rest[:end + 2]
                parts.append(("comment", chunk))
                rest = rest[len(chunk):]
                in_comment = end < 0
                continue
            match = re.search(r'/\*|//|"', rest)
            before = rest if not match else rest[:match.start()]
            parts.append(("pp" if before.lstrip().startswith("#") else "code", before))
            rest = rest[len(before):]
            if not match:
                break
            if match.group() == "//":
                parts.append(("comment", rest))
                rest = ""
            elif match.group() == '"':
                end = rest.find('"', 1)
                chunk = rest if end < 0 else rest[:end + 1]
                parts.append(("string", chunk))
                rest = rest[len(chunk):]
            else:
                in_comment = True
        html_line = ""
        for kind, text in parts:
            text = html.escape(text)
            if kind == "code":
                text = KEYWORDS.sub(lambda m: "<b style='color:%s;font-weight:normal'>%s</b>" % (
                    theme["kw"], m.group()), text)
                html_line += text
            elif kind == "pp":
                html_line += "<span style='color:%s'>%s</span>" % (theme["pp"], text)
            else:
                html_line += "<span style='color:%s'>%s</span>" % (theme[kind], text)
        out.append(html_line)
    return "\n".join(out)


def indented_blocks(size):
    """C header blocks in which a third of the lines or more are indented."""
    blocks = []
    for header in sorted(glob.glob("/usr/include/*.h")):
        for block in screenTextLatin.code_blocks(header, size):
            block = block[:22]
            while not block[-1].strip():
                block.pop()
            indented = sum(1 for line in block if line.startswith(" ") and line.strip())
            if len(block) >= 8 and indented * 3 >= len(block):
                blocks.append(block)
    return blocks


def code_cases(renderer, out, add):
    for name, theme in sorted(EDITOR_THEMES.items()):
        rng = random.Random("code-" + name)
        for i in range(2):
            font = cases.MONO[(i + (name == "dark")) % 2]
            size = (13, 15)[i]
            block = rng.choice(indented_blocks(size))
            css = ("body{background:%s;color:%s;font-family:'%s';font-size:%dpx}"
                   "main{padding:14px 18px}pre{margin:0;font:inherit;line-height:1.4}" % (
                       theme["bg"], theme["fg"], font, size))
            picture = shot(renderer, css, "<main><pre>%s</pre></main>" % highlighted(block, theme),
                           1000, theme["bg"], 1200)
            if picture is not None:
                drawing.save(os.path.join(out, "code-" + name),
                           "%02d_%s_%dpx" % (i, font.replace(" ", ""), size), picture,
                           "\n".join(block))
    for name in sorted(EDITOR_THEMES):
        add("code-" + name, "en", "indented C in a %s editor theme" % name)


def page_cases(renderer, out, add):
    for language in ("en", "zh"):
        chinese = language == "zh"
        rng = random.Random("page-" + language)
        for i in range(2):
            texts = prose(rng, chinese, 5)
            if chinese:
                heading = corpus.chinese_ui(rng, 1)[0]
                caption = "图 %d：%s" % (i + 1, corpus.chinese_ui(rng, 1)[0])
                font = ("Noto Serif CJK SC", "Noto Sans CJK SC")[i]
            else:
                heading = corpus.english_ui(rng, 1)[0]
                caption = "Figure %d. %s" % (i + 1, corpus.piece(texts[-1], rng, 30, 60, False))
                font = ("Liberation Serif", "DejaVu Sans")[i]
            background, foreground = LIGHT
            css = ("body{background:%s;color:%s;font-family:'%s';font-size:15px;line-height:1.45}"
                   "main{width:860px;padding:20px}h1{font-size:26px;margin:0 0 16px 0}"
                   ".cols{column-count:2;column-gap:34px}p{margin:0 0 .6em 0;text-align:justify}"
                   "figure{margin:18px 0 0 0}.fig{height:150px;background:linear-gradient(135deg,"
                   "#cfe0f0,#7fa6c9);border:1px solid #5a7da0}figcaption{font-size:13px;"
                   "margin-top:6px;font-style:italic;text-align:center}w{white-space:nowrap}" % (
                       background, foreground, font))
            body = ("<main><h1>%s</h1><div class=cols>%s</div><figure><div class=fig></div>"
                    "<figcaption>%s</figcaption></figure></main>" % (
                        html.escape(heading), paragraphs_html(texts[:-1], chinese),
                        html.escape(caption)))
            picture = shot(renderer, css, body, 960, background)
            if picture is not None:
                drawing.save(os.path.join(out, "page-" + language),
                           "%02d_%s" % (i, font.replace(" ", "")), picture,
                           "\n".join([heading] + texts[:-1] + [caption]))
    for language in ("en", "zh"):
        add("page-" + language, language, "a heading, two columns, a figure and its caption")


def layout_cases(renderer, out, add):
    column_cases(renderer, out, add)
    table_cases(renderer, out, add)
    dialog_cases(renderer, out, add)
    code_cases(renderer, out, add)
    page_cases(renderer, out, add)
