#!/usr/bin/env python3
# Lists the headers not named after the class they hold: a header whose classes all bear other
# names, and whose largest class fills at least half of it with no second class a third its size.
# Usage: scripts/misnamed-headers.py [folder…] (default: src plugins). An empty list is the goal.
import os
import re
import sys

CLASS = re.compile(r'^(?:template\s*<[^>]*>\s*)?(?:class|struct)\s+(?:\w+_EXPORT\s+)?(\w+)'
                   r'(?:\s+final)?\s*(?::[^{;]*)?\{', re.M)


def classes(text):
    """(name, lines) of every class or struct defined at the start of a line."""
    found = []
    for match in CLASS.finditer(text):
        end, depth = match.end(), 1
        while depth and end < len(text):
            depth += {'{': 1, '}': -1}.get(text[end], 0)
            end += 1
        found.append((match.group(1), text[match.start():end].count('\n')))
    return found


def misnamed(path):
    text = open(path, encoding='utf-8').read()
    found = sorted(classes(text), key=lambda c: -c[1])
    if not found:
        return None
    stem = ''.join(word.capitalize() for word in os.path.basename(path)[:-2].split('_')).lower()
    if any(name.lower() == stem for name, _ in found):
        return None
    name, lines = found[0]
    runner_up = found[1][1] if len(found) > 1 else 0
    return name if lines * 2 >= text.count('\n') and lines > 3 * runner_up else None


for root in sys.argv[1:] or ['src', 'plugins']:
    for folder, _, files in sorted(os.walk(root)):
        for file in sorted(f for f in files if f.endswith('.h')):
            path = os.path.join(folder, file)
            name = misnamed(path)
            if name:
                print(path, name)
