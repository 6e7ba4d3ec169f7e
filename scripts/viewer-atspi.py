#!/usr/bin/python3
"""Reads the text of a running orbalog-viewer through AT-SPI, as a screen
reader does: finds the application on the accessibility bus, its text view,
and prints the text and the line at the caret. Exits 1 when either is
missing or does not hold Expected (the first argument)."""
import sys
import time

import pyatspi

expected = sys.argv[1]


def find(node, depth=0):
    if node is None or depth > 30:
        return None
    try:
        if node.getRole() == pyatspi.ROLE_TEXT and node.queryText().characterCount > 0:
            return node
    except NotImplementedError:
        pass
    for i in range(node.childCount):
        found = find(node.getChildAtIndex(i), depth + 1)
        if found:
            return found
    return None


view = None
for _ in range(120):  # a minute at most on a loaded machine
    desktop = pyatspi.Registry.getDesktop(0)
    apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
    for app in apps:
        if app is not None and 'orbalog-viewer' in (app.name or ''):
            view = find(app)
    if view:
        break
    time.sleep(0.5)
if not view:
    print('no text view of orbalog-viewer on the accessibility bus')
    sys.exit(1)

text = view.queryText()
whole = text.getText(0, -1)
caret = text.caretOffset
line, start, end = text.getTextAtOffset(caret, pyatspi.TEXT_BOUNDARY_LINE_START)
print('role:', view.getRoleName(), '| characters:', text.characterCount, '| caret:', caret)
print('line at the caret:', repr(line))
print('first lines:', repr(whole[:120]))
sys.exit(0 if expected in whole and line.strip() else 1)
