#!/usr/bin/env python3
"""The texts the game translates, and its catalogs share/po/<language>.po.

    scripts/messages.py extract OUTPUT.pot   every text the sources mark for translation, as xgettext finds it
    scripts/messages.py update               merges those texts into the German and French catalogs (msgmerge)
    scripts/messages.py check                tells every text either catalog lacks or translates badly, and every
                                             text that uses what the bitmap font draws as marks

The keywords below are the one list of how the sources mark a text: the translation functions of src/core/i18n.h
and the marks of src/core/i18nmarkers.h. The launcher is left out: Qt's tools handle its texts.
"""

import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
LANGUAGES = ('de', 'fr')
EXCLUDED_FOLDERS = ('launcher',)

KEYWORDS = (
    'gettext',
    'ngettext:1,2',
    'pgettext:1c,2,2t',
    'pgettext:2c,3,3t',
    'translateFormat:1',
    'N_',
    'NC_:1c,2',
    'NP_:1,2',
)


def sources(root):
    """The C++ sources below root/src that may mark texts, relative to root, in a stable order."""
    found = []
    src = os.path.join(root, 'src')
    for folder, subfolders, files in os.walk(src):
        if os.path.relpath(folder, src) == '.':
            subfolders[:] = [name for name in subfolders if name not in EXCLUDED_FOLDERS]
        for name in files:
            if name.endswith(('.cpp', '.h')):
                found.append(os.path.relpath(os.path.join(folder, name), root))
    return sorted(found)


def extract(root, output):
    """Writes the template of every marked text below root/src to output."""
    command = ['xgettext', '--language=C++', '--from-code=UTF-8', '--sort-by-file', '--no-wrap', '--add-location=file',
               '--package-name=QueltEngine', '--directory', root, '--output', output, '--keyword']
    command += ['--keyword=' + keyword for keyword in KEYWORDS]
    command += sources(root)
    subprocess.run(command, check=True)


def tidy(path):
    """Writes the markup bytes of a catalog's texts (below 0x20) as octal escapes, as the sources write them, and
    leaves out the header fields msgmerge changes on every run."""
    with open(path, encoding='utf-8') as catalog:
        text = catalog.read()
    text = re.sub(r'[\x00-\x08\x0b-\x1f]', lambda match: '\\%03o' % ord(match.group(0)), text)
    text = re.sub(r'^"(?:POT-Creation-Date|Report-Msgid-Bugs-To): [^"]*"\n', '', text, flags=re.MULTILINE)
    with open(path, 'w', encoding='utf-8') as catalog:
        catalog.write(text)


# --- reading catalogs ---

ESCAPES = {'n': '\n', 't': '\t', 'r': '\r', '"': '"', '\\': '\\', 'a': '\a', 'b': '\b', 'f': '\f', 'v': '\v'}


def unescape(text):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c != '\\':
            out.append(c)
            i += 1
            continue
        c = text[i + 1]
        if c in ESCAPES:
            out.append(ESCAPES[c])
            i += 2
        elif c in '01234567':
            digits = re.match(r'[0-7]{1,3}', text[i + 1:]).group(0)
            out.append(chr(int(digits, 8)))
            i += 1 + len(digits)
        elif c == 'x':
            digits = re.match(r'[0-9a-fA-F]+', text[i + 2:]).group(0)
            out.append(chr(int(digits, 16)))
            i += 2 + len(digits)
        else:
            raise ValueError('unknown escape \\' + c)
    return ''.join(out)


class Entry:
    def __init__(self):
        self.context = None
        self.msgid = None
        self.plural = None
        self.strings = {}
        self.flags = set()
        self.line = 0

    def key(self):
        return (self.context, self.msgid)

    def describe(self):
        text = repr(self.msgid)
        if self.context is not None:
            text += ' (context ' + repr(self.context) + ')'
        return text


def read_catalog(path):
    """The entries of a .po or .pot file, obsolete ones left out, in file order."""
    entries = []
    entry = Entry()
    field = None
    with open(path, encoding='utf-8') as lines:
        for number, line in enumerate(lines, 1):
            line = line.rstrip('\n')
            if line.startswith('#~') or not line.strip():
                if entry.msgid is not None:
                    entries.append(entry)
                    entry = Entry()
                field = None
                continue
            if line.startswith('#,'):
                if entry.msgid is not None:
                    entries.append(entry)
                    entry = Entry()
                entry.flags.update(flag.strip() for flag in line[2:].split(','))
                continue
            if line.startswith('#'):
                continue
            match = re.match(r'^(msgctxt|msgid_plural|msgid|msgstr(?:\[(\d+)\])?)\s+"(.*)"$', line)
            if match:
                keyword, index, value = match.groups()
                if keyword in ('msgctxt', 'msgid') and entry.msgid is not None and (
                        keyword == 'msgctxt' or entry.strings):
                    entries.append(entry)
                    entry = Entry()
                if keyword == 'msgctxt':
                    entry.context = ''
                    field = ('context',)
                elif keyword == 'msgid':
                    entry.msgid = ''
                    entry.line = number
                    field = ('msgid',)
                elif keyword == 'msgid_plural':
                    entry.plural = ''
                    field = ('plural',)
                else:
                    field = ('strings', int(index) if index is not None else 0)
                    entry.strings[field[1]] = ''
                append(entry, field, unescape(value))
                continue
            match = re.match(r'^"(.*)"$', line)
            if match and field is not None:
                append(entry, field, unescape(match.group(1)))
                continue
            raise ValueError('%s:%d: cannot read %r' % (path, number, line))
    if entry.msgid is not None:
        entries.append(entry)
    return entries


def append(entry, field, value):
    if field[0] == 'strings':
        entry.strings[field[1]] += value
    else:
        setattr(entry, field[0], getattr(entry, field[0]) + value)


# --- checking catalogs ---

# Boost.Format's directives (%1%, %2$02d, %|1$+5|) and printf's and strftime's (%d, %B, %X), and the escaped %.
PLACEHOLDER = re.compile(r"%(?:\d+%|\|[^|]*\||\d+\$[-+ #0']*\d*(?:\.\d+)?[a-zA-Z]|%|[-+ #0']*\d*(?:\.\d+)?[a-zA-Z])")


def placeholders(text):
    return sorted(PLACEHOLDER.findall(text))


def control_bytes(text):
    """The markup bytes of a text (below 0x20, line breaks aside), in order."""
    return [c for c in text if ord(c) < 0x20 and c != '\n']


# The characters the game's bitmap font draws as marks over the next letter, without advancing: a text drawn in that
# font uses none of them as punctuation (placeholders aside, which are filled before a text is drawn).
FONT_MARKS = '()$~'

# The texts drawn otherwise: the loading screen's, in a TrueType font, and the name of the key the mark itself shows.
OTHER_FONT_TEXTS = {
    (None, 'Building atlases (%1%%%)'),
    (None, 'Glidos - Loading equiv.txt (%1%%%)'),
    (None, 'Glidos - Resolving maps (%1%%%)'),
    (None, 'Glidos - Resolving maps (100%)'),
    ('Keyboard|Key', '( '),
}


def font_marks(text):
    """The characters of a text, placeholders aside, that the bitmap font draws as marks, in order."""
    return [c for c in PLACEHOLDER.sub('', text) if c in FONT_MARKS]


def marks_problem(where, text, shown=None):
    """The problem of a text drawn in the bitmap font that uses its marks (told as where, with shown when given), or
    None."""
    marks = font_marks(text)
    if not marks:
        return None
    return '%s uses %s%s, which the bitmap font draws over the next letter' % (
        where, ', '.join(repr(mark) for mark in sorted(set(marks))), '' if shown is None else ' in %r' % shown)


def check_template(template):
    """Every problem of the extracted texts themselves, as lines."""
    problems = []
    for wanted in template:
        if wanted.msgid == '' or wanted.key() in OTHER_FONT_TEXTS:
            continue
        problems.append(marks_problem(wanted.describe(), wanted.msgid))
        if wanted.plural is not None:
            problems.append(marks_problem(wanted.describe(), wanted.plural, wanted.plural))
    return [problem for problem in problems if problem]


def plural_count(header):
    match = re.search(r'nplurals\s*=\s*(\d+)', header or '')
    return int(match.group(1)) if match else None


def check_catalog(template, catalog, name):
    """Every problem of catalog (a language's entries) against template (the extracted entries), as lines."""
    problems = []
    by_key = {entry.key(): entry for entry in catalog}
    header = by_key.get((None, ''))
    forms = plural_count(header.strings.get(0) if header else None)
    for wanted in template:
        if wanted.msgid == '':
            continue
        where = '%s: %s' % (name, wanted.describe())
        entry = by_key.get(wanted.key())
        if entry is None:
            problems.append(where + ' has no entry')
            continue
        if 'fuzzy' in entry.flags:
            problems.append(where + ' is fuzzy')
        if (wanted.plural is None) != (entry.plural is None) or (
                wanted.plural is not None and wanted.plural != entry.plural):
            problems.append(where + ' has another plural: ' + repr(entry.plural))
            continue
        if wanted.plural is None:
            translations = [entry.strings.get(0, '')]
            sources = [wanted.msgid]
        else:
            if forms is None:
                problems.append(where + ' is a plural, but the catalog has no Plural-Forms header')
                continue
            translations = [entry.strings.get(index, '') for index in range(forms)]
            sources = [wanted.plural] * forms
            if sorted(entry.strings) != list(range(forms)):
                problems.append(where + ' has %d plural forms, not %d' % (len(entry.strings), forms))
        for source, translation in zip(sources, translations):
            if translation == '':
                problems.append(where + ' is not translated')
            elif placeholders(translation) != placeholders(source):
                problems.append('%s keeps the placeholders %s as %s in %r' % (
                    where, placeholders(source), placeholders(translation), translation))
            elif control_bytes(translation) != control_bytes(source):
                problems.append('%s keeps the markup bytes %r as %r in %r' % (
                    where, control_bytes(source), control_bytes(translation), translation))
            elif wanted.key() not in OTHER_FONT_TEXTS and font_marks(translation):
                problems.append(marks_problem(where, translation, translation))
    return problems


def check(root, template_path):
    template = read_catalog(template_path)
    problems = check_template(template)
    for language in LANGUAGES:
        path = os.path.join(root, 'share', 'po', language + '.po')
        problems += check_catalog(template, read_catalog(path), os.path.relpath(path, root))
    return problems


def main(arguments):
    if len(arguments) == 2 and arguments[0] == 'extract':
        extract(ROOT, os.path.abspath(arguments[1]))
        return 0
    if len(arguments) == 1 and arguments[0] in ('update', 'check'):
        with tempfile.TemporaryDirectory() as scratch:
            template = os.path.join(scratch, 'queltengine.pot')
            extract(ROOT, template)
            if arguments[0] == 'update':
                for language in LANGUAGES:
                    path = os.path.join(ROOT, 'share', 'po', language + '.po')
                    subprocess.run(['msgmerge', '--quiet', '--update', '--backup=none', '--no-fuzzy-matching',
                                    '--no-wrap', '--sort-by-file', path, template], check=True)
                    tidy(path)
                return 0
            problems = check(ROOT, template)
        for problem in problems:
            print(problem)
        return 1 if problems else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
