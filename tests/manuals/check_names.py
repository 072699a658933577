#!/usr/bin/env python3
"""Every menu item and dialog text that a manual names in bold exists in the resources of
its language: "Menu > Item" must be an item of that popup of the main menu (or the text
that the menu adjustment gives item 40015), any other bold text a text of a dialog, a
string or a menu.
usage: check_names.py MANUAL_SOURCE_DIR RESOURCE_DIR"""
import re
import sys

QUOTED = re.compile(r'"((?:[^"]|"")*)"')


def plain(text):
    """A resource text as the user reads it: no mnemonic, no accelerator column."""
    return text.replace('""', '"').split('\\t')[0].replace('&', '').strip()


def resources(paths):
    texts, popups, popup = set(), {}, None
    in_menu = False
    for path in paths:
        with open(path, encoding='utf-8') as f:
            for line in f:
                stripped = line.strip()
                if stripped.startswith('//'):
                    continue
                for m in QUOTED.finditer(line):
                    texts.add(plain(m.group(1)))
                if re.match(r'IDR_MAIN_MENU\s+MENUEX', stripped):
                    in_menu = True
                    continue
                if not in_menu:
                    continue
                m = re.match(r'POPUP\s+"((?:[^"]|"")*)"', stripped)
                if m:
                    popup = plain(m.group(1))
                    popups[popup] = set()
                    continue
                m = re.match(r'MENUITEM\s+"((?:[^"]|"")*)"\s*,\s*(\w+)', stripped)
                if m and popup:
                    popups[popup].add(plain(m.group(1)))
                    continue
                if stripped == 'END' and popup is None:
                    in_menu = False
                elif stripped == 'END':
                    popup = None
    return texts, popups


def bold_names(path):
    names = []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            if not line.startswith('.B '):
                continue
            rest = line[3:].strip()
            m = re.match(r'"([^"]*)"', rest)
            name = m.group(1) if m else rest.split()[0]
            names.append((number, name))
    return names


def string_of(rc, name):
    with open(rc, encoding='utf-8') as f:
        for line in f:
            m = re.match(r'\s*' + name + r'\s+"((?:[^"]|"")*)"', line)
            if m:
                return plain(m.group(1))
    return None


def check(manual, rcs, failures):
    texts, popups = resources(rcs)
    # Item 40015 reads one of these two as the menu adjustment sets it.
    adjusted = {string_of(rcs[0], 'IDS_NEW_CACHE_LIST'), string_of(rcs[0], 'IDS_CLOSE_CACHE_LIST')}
    print(f'== {manual}')
    for number, name in bold_names(manual):
        if ' > ' in name:
            menu, item = (part.strip() for part in name.split(' > ', 1))
            items = popups.get(menu)
            if items is None:
                failures.append(f'{manual}:{number}: no menu "{menu}"')
            elif item not in items and not (menu == 'Cache' and item in adjusted):
                failures.append(f'{manual}:{number}: menu "{menu}" has no item "{item}"')
            else:
                print(f'ok   {name}')
        elif name in texts:
            print(f'ok   {name}')
        else:
            failures.append(f'{manual}:{number}: no dialog, string or menu text "{name}"')


def main():
    docs, res = sys.argv[1], sys.argv[2]
    failures = []
    check(f'{docs}/en.ms', [f'{res}/halvern.rc', f'{res}/dialogs.rci'], failures)
    check(f'{docs}/de.ms', [f'{res}/de/halvern_de.rc', f'{res}/dialogs.rci'], failures)
    for failure in failures:
        print('FAIL: ' + failure)
    print(f'{len(failures)} failed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
