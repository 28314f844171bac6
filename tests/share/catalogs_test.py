#!/usr/bin/env python3
"""The game's catalogs share/po/{de,fr}.po translate every text the sources mark for translation.

The texts are extracted from the sources with xgettext and the keywords of scripts/messages.py, as developers
extract them; each needs a translated, non-fuzzy entry in both catalogs that keeps its placeholders and markup bytes.
"""

import os
import shutil
import sys
import tempfile
import textwrap
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
sys.path.insert(0, os.path.join(ROOT, 'scripts'))
import messages  # noqa: E402

HEADER = '''msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\\n"
"Plural-Forms: nplurals=2; plural=(n != 1);\\n"

'''


class Scratch(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='catalogs-')
        self.addCleanup(shutil.rmtree, self.folder)

    def write(self, name, text):
        path = os.path.join(self.folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as out:
            out.write(textwrap.dedent(text))
        return path


class Extraction(Scratch):
    def test_every_way_of_marking_a_text_is_extracted_and_the_launcher_is_left_out(self):
        self.write('src/menu/page.cpp', r'''
            constexpr std::array Rows{core::N_("Marked"), core::NC_("lighting", "Full")};
            void f(int n)
            {
              core::gettext("Plain");
              core::pgettext("SavegameTitle", "Quicksave");
              core::pgettext(core::TextDomain, "Input|MappingName", "Keyboard");
              core::ngettext("%1% slot", "%1% slots", n);
              formatCount(core::NP_("after \x1fl %1% \x1fm Minute", "after \x1fl %1% \x1fm Minutes"), n);
              core::translateFormat("KILLS %1%", n);
              core::translateFormat(Rows[0], n);
              drawLoadingScreen("Not marked");
            }
            ''')
        self.write('src/hid/keys.h', r'''
            #define KEYS(Row) \
              Row(Space, 32, NC_("Keyboard|Key", "Space")) \
              Row(F1, 290, "F1")
            ''')
        self.write('src/launcher/window.cpp', 'void g() { core::gettext("Launcher"); }\n')
        template = os.path.join(self.folder, 'out.pot')
        messages.extract(self.folder, template)
        found = {(entry.context, entry.msgid, entry.plural) for entry in messages.read_catalog(template)}
        self.assertEqual(found, {
            (None, '', None),
            (None, 'Marked', None),
            ('lighting', 'Full', None),
            (None, 'Plain', None),
            ('SavegameTitle', 'Quicksave', None),
            ('Input|MappingName', 'Keyboard', None),
            (None, '%1% slot', '%1% slots'),
            (None, 'after \x1fl %1% \x1fm Minute', 'after \x1fl %1% \x1fm Minutes'),
            (None, 'KILLS %1%', None),
            ('Keyboard|Key', 'Space', None),
        })


class CatalogCheck(Scratch):
    TEMPLATE = r'''
        msgid "Plain"
        msgstr ""

        msgctxt "FXAA"
        msgid "Low"
        msgstr ""

        msgid "\037l %1%x \037m UI Scale: %2%x"
        msgstr ""

        msgid "Overwrite slot %1%?"
        msgstr ""

        msgid "%1$02d:%2$02d"
        msgstr ""

        msgid "Save Reminder after \037l %1% \037m Minute"
        msgid_plural "Save Reminder after \037l %1% \037m Minutes"
        msgstr[0] ""
        msgstr[1] ""
        '''
    GOOD = {
        'Plain': 'msgid "Plain"\nmsgstr "Einfach"\n',
        'Low': 'msgctxt "FXAA"\nmsgid "Low"\nmsgstr "Niedrig"\n',
        'UI Scale': 'msgid "\\037l %1%x \\037m UI Scale: %2%x"\nmsgstr "\\037l %1%x \\037m UI-Skalierung: %2%x"\n',
        'Overwrite': 'msgid "Overwrite slot %1%?"\nmsgstr "Platz %1% überschreiben?"\n',
        'Time': 'msgid "%1$02d:%2$02d"\nmsgstr "%1$02d:%2$02d"\n',
        'Reminder': 'msgid "Save Reminder after \\037l %1% \\037m Minute"\n'
                    'msgid_plural "Save Reminder after \\037l %1% \\037m Minutes"\n'
                    'msgstr[0] "Erinnerung nach \\037l %1% \\037m Minute"\n'
                    'msgstr[1] "Erinnerung nach \\037l %1% \\037m Minuten"\n',
    }

    def problems(self, entries, header=HEADER):
        template = self.write('t.pot', self.TEMPLATE)
        catalog = self.write('de.po', header + '\n'.join(entries.values()))
        return messages.check_catalog(messages.read_catalog(template), messages.read_catalog(catalog), 'de.po')

    def test_a_complete_catalog_has_no_problem(self):
        self.assertEqual(self.problems(self.GOOD), [])

    def test_each_fault_of_an_entry_is_told(self):
        cases = [
            ('Plain', None, ["de.po: 'Plain' has no entry"]),
            ('Plain', 'msgid "Plain"\nmsgstr ""\n', ["de.po: 'Plain' is not translated"]),
            ('Plain', '#, fuzzy\nmsgid "Plain"\nmsgstr "Einfach"\n', ["de.po: 'Plain' is fuzzy"]),
            ('Low', 'msgid "Low"\nmsgstr "Niedrig"\n', ["de.po: 'Low' (context 'FXAA') has no entry"]),
            ('Low', '#~ msgctxt "FXAA"\n#~ msgid "Low"\n#~ msgstr "Niedrig"\n',
             ["de.po: 'Low' (context 'FXAA') has no entry"]),
            ('Overwrite', 'msgid "Overwrite slot %1%?"\nmsgstr "Platz überschreiben?"\n',
             ["de.po: 'Overwrite slot %1%?' keeps the placeholders ['%1%'] as [] in 'Platz überschreiben?'"]),
            ('Time', 'msgid "%1$02d:%2$02d"\nmsgstr "%1$02d:%2%"\n',
             ["de.po: '%1$02d:%2$02d' keeps the placeholders ['%1$02d', '%2$02d'] as ['%1$02d', '%2%'] in "
              "'%1$02d:%2%'"]),
            ('UI Scale', 'msgid "\\037l %1%x \\037m UI Scale: %2%x"\nmsgstr "l %1%x m UI-Skalierung: %2%x"\n',
             ["de.po: '\\x1fl %1%x \\x1fm UI Scale: %2%x' keeps the markup bytes ['\\x1f', '\\x1f'] as [] in "
              "'l %1%x m UI-Skalierung: %2%x'"]),
            ('Reminder', 'msgid "Save Reminder after \\037l %1% \\037m Minute"\n'
                         'msgid_plural "Save Reminder after \\037l %1% \\037m Minutes"\n'
                         'msgstr[0] "Erinnerung nach \\037l %1% \\037m Minute"\n'
                         'msgstr[1] ""\n',
             ["de.po: 'Save Reminder after \\x1fl %1% \\x1fm Minute' is not translated"]),
            ('Reminder', 'msgid "Save Reminder after \\037l %1% \\037m Minute"\n'
                         'msgstr "Erinnerung nach \\037l %1% \\037m Minute"\n',
             ["de.po: 'Save Reminder after \\x1fl %1% \\x1fm Minute' has another plural: None"]),
        ]
        for name, replacement, expected in cases:
            with self.subTest(name=name, replacement=replacement):
                entries = dict(self.GOOD)
                if replacement is None:
                    del entries[name]
                else:
                    entries[name] = replacement
                self.assertEqual(self.problems(entries), expected)

    def test_what_the_bitmap_font_draws_as_marks_is_refused_in_the_texts_it_draws(self):
        # in the English and in the translation, placeholders aside; the loading screen's texts and the key name that
        # the mark shows are drawn otherwise
        tail = ', which the bitmap font draws over the next letter'
        cases = [
            (None, 'Rules: %1%', 'Regeln: %1%', []),
            (None, 'Rules (%1%)', 'Regeln: %1%', ["'Rules (%1%)' uses '(', ')'" + tail]),
            (None, 'Rules: %1%', 'Regeln (%1%)', ["de.po: 'Rules: %1%' uses '(', ')' in 'Regeln (%1%)'" + tail]),
            (None, '5 ~ 10$', 'etwa 5~10 $', ["'5 ~ 10$' uses '$', '~'" + tail,
                                               "de.po: '5 ~ 10$' uses '$', '~' in 'etwa 5~10 $'" + tail]),
            (None, '%1$02d:%2$02d', '%1$02d:%2$02d', []),
            (None, 'Building atlases (%1%%%)', 'Atlanten werden erstellt (%1%%%)', []),
            ('Keyboard|Key', '( ', '( ', []),
            ('Keyboard|Key', ') ', ') ', ["') ' (context 'Keyboard|Key') uses ')'" + tail,
                                         "de.po: ') ' (context 'Keyboard|Key') uses ')' in ') '" + tail]),
        ]
        for context, msgid, msgstr, expected in cases:
            with self.subTest(msgid=msgid, msgstr=msgstr):
                entry = ('' if context is None else 'msgctxt "%s"\n' % context) + 'msgid "%s"\n' % msgid
                template = messages.read_catalog(self.write('m.pot', entry + 'msgstr ""\n'))
                catalog = messages.read_catalog(self.write('de.po', HEADER + entry + 'msgstr "%s"\n' % msgstr))
                self.assertEqual(
                    messages.check_template(template) + messages.check_catalog(template, catalog, 'de.po'), expected)

    def test_plurals_need_the_catalogs_plural_rule(self):
        header = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n'
        self.assertEqual(self.problems(self.GOOD, header), [
            "de.po: 'Save Reminder after \\x1fl %1% \\x1fm Minute' is a plural, but the catalog has no Plural-Forms "
            "header"])


class ShippedCatalogs(Scratch):
    def test_german_and_french_translate_every_marked_text_of_the_game(self):
        template = os.path.join(self.folder, 'queltengine.pot')
        messages.extract(ROOT, template)
        extracted = [entry for entry in messages.read_catalog(template) if entry.msgid]
        # the settings screen's texts are among them
        keys = {entry.key() for entry in extracted}
        for key in [(None, 'Depth-of-Field'), (None, 'Quality'), (None, 'Scales the UI text.'),
                    ('lighting', 'Mostly'), (None, 'The game was not saved. %1%')]:
            self.assertIn(key, keys)
        self.assertEqual(messages.check(ROOT, template), [])


if __name__ == '__main__':
    unittest.main()
