#!/usr/bin/env python3
"""The texts of the shipped pages and their tables per language.

  page_texts.py pot OUT.pot PAGE...
      The pages' texts as a template for the catalogues: the title of every
      element marked data-tr and its text when it holds only text, and every
      tr("...") of the pages' scripts.
  page_texts.py table OUT.js TEMPLATE [LANGUAGE PO]
      The table of the pages' texts for LANGUAGE from its catalogue PO (the
      translated, not fuzzy entries), written into TEMPLATE at @TEXTS@ and
      @LANGUAGE@; without LANGUAGE and PO, the empty table of the source
      language.
"""
import html.parser
import json
import re
import sys

# A call tr("...") in a page's script, the text in double quotes.
SCRIPT_TEXT = re.compile(r'\btr\(\s*"((?:[^"\\\n]|\\.)*)"\s*\)')


class Marked(html.parser.HTMLParser):
    """Texts of the elements marked data-tr, with their lines."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.found = []  # (line, text)
        self.open = []  # per open element: [marked, line, text or None once a child element shows]
        self.script_lines = []  # (first line, script text)
        self.in_script = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        line = self.getpos()[0]
        if tag == "script":
            self.in_script = line
            return
        for entry in self.open:
            entry[2] = None if entry[0] else entry[2]
        marked = "data-tr" in a
        if marked and a.get("title"):
            self.found.append((line, a["title"]))
        if tag not in ("br", "img", "meta", "link", "input"):
            self.open.append([marked, line, ""])

    def handle_endtag(self, tag):
        if tag == "script":
            self.in_script = None
            return
        if not self.open:
            return
        marked, line, text = self.open.pop()
        if marked and text:
            self.found.append((line, text))

    def handle_data(self, data):
        if self.in_script is not None:
            self.script_lines.append((self.in_script, data))
            return
        if self.open and self.open[-1][2] is not None:
            self.open[-1][2] += data


def page_texts(path):
    with open(path, encoding="utf-8") as f:
        source = f.read()
    if path.endswith(".js"):
        # A page's script file: all of it is script.
        texts, scripts = [], [(1, source)]
    else:
        parser = Marked()
        parser.feed(source)
        texts, scripts = list(parser.found), parser.script_lines
    for first, script in scripts:
        for m in SCRIPT_TEXT.finditer(script):
            texts.append((first + script.count("\n", 0, m.start()), json.loads('"' + m.group(1) + '"')))
    return texts


def po_quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def write_pot(out, pages):
    where = {}
    for page in pages:
        for line, text in page_texts(page):
            # Files only, no lines: a catalogue changes when its texts do.
            places = where.setdefault(text, [])
            if page not in places:
                places.append(page)
    with open(out, "w", encoding="utf-8") as f:
        f.write('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n"Content-Transfer-Encoding: 8bit\\n"\n')
        for text, places in where.items():
            f.write("\n#: " + " ".join(places) + "\n")
            f.write("msgid " + po_quote(text) + '\nmsgstr ""\n')


def unquote(s):
    return json.loads(s) if s.startswith('"') else ""


def read_po(path):
    """The translated, not fuzzy entries of a catalogue (the header left out)."""
    entries, current, fuzzy, field = {}, {}, False, None

    def finish():
        nonlocal current, fuzzy, field
        msgid, msgstr = current.get("msgid"), current.get("msgstr")
        if msgid and msgstr and not fuzzy and not current.get("obsolete"):
            entries[msgid] = msgstr
        current, fuzzy, field = {}, False, None

    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if not line:
                finish()
                continue
            if line.startswith("#~"):
                current["obsolete"] = True
                continue
            if line.startswith("#,"):
                fuzzy = fuzzy or "fuzzy" in line
                continue
            if line.startswith("#"):
                continue
            m = re.match(r'(msgctxt|msgid_plural|msgid|msgstr(?:\[\d+\])?)\s+(".*")$', line)
            if m:
                field = m.group(1)
                if field == "msgid" and "msgid" in current:
                    finish()
                    field = "msgid"
                current[field] = unquote(m.group(2))
            elif line.startswith('"') and field:
                current[field] += unquote(line)
        finish()
    return entries


def write_table(out, template, language=None, po=None):
    texts = read_po(po) if po else {}
    with open(template, encoding="utf-8") as f:
        body = f.read()
    table = json.dumps(texts, ensure_ascii=False, sort_keys=True, indent=1)
    # The table is JavaScript inside a script: "</" never ends it early.
    table = table.replace("</", "<\\/").replace("\u2028", "\\u2028").replace("\u2029", "\\u2029")
    body = body.replace("@TEXTS@", table).replace("@LANGUAGE@", (language or "").replace("_", "-"))
    with open(out, "w", encoding="utf-8") as f:
        f.write(body)


def main(argv):
    if len(argv) >= 3 and argv[1] == "pot":
        write_pot(argv[2], argv[3:])
    elif len(argv) == 4 and argv[1] == "table":
        write_table(argv[2], argv[3])
    elif len(argv) == 6 and argv[1] == "table":
        write_table(argv[2], argv[3], argv[4], argv[5])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
