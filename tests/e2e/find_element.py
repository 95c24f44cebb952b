#!/usr/bin/python3
"""Finds an element of a window through the accessibility bus, as a person
would by looking, and prints the centre of its rectangle on the screen as
"x y".

  find_element.py --window TITLE (--id ID | --text TEXT) [--timeout SECONDS]

--id matches the element's id attribute (WebKit exposes it as "id:<id>"),
--text its accessible name or its text, both without surrounding spaces.
Only elements with an area on the screen count. Every window of every
application whose title is TITLE is searched (a program's dialogs carry its
title too). Looks again until the element shows or the time-out passes;
exits with 1 when it did not show, 2 on bad arguments.

Needs the session bus and the AT-SPI bus of the program (DBUS_SESSION_BUS_ADDRESS)
and Debian's python3-pyatspi.
"""
import argparse
import sys
import time

import pyatspi

MAX_DEPTH = 80


def attributes(node):
    try:
        return node.getAttributes() or []
    except Exception:
        return []


def text_of(node):
    texts = []
    try:
        if node.name:
            texts.append(node.name.strip())
    except Exception:
        pass
    try:
        t = node.queryText()
        texts.append(t.getText(0, t.characterCount).strip())
    except Exception:
        pass
    return texts


def extents(node):
    try:
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except Exception:
        return None
    return (e.x, e.y, e.width, e.height) if e.width > 0 and e.height > 0 else None


def children(node):
    try:
        count = node.childCount
    except Exception:
        return []
    out = []
    for i in range(count):
        try:
            c = node.getChildAtIndex(i)
        except Exception:
            c = None
        if c is not None:
            out.append(c)
    return out


def matches(node, args):
    if args.id is not None:
        return "id:" + args.id in attributes(node)
    return args.text.strip() in text_of(node)


def find(args):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        for window in children(app):
            try:
                if window.name != args.window:
                    continue
            except Exception:
                continue
            stack = [(window, 0)]
            while stack:
                node, depth = stack.pop()
                if matches(node, args):
                    rect = extents(node)
                    if rect:
                        return rect
                if depth < MAX_DEPTH:
                    stack.extend((c, depth + 1) for c in reversed(children(node)))
    return None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--window", required=True)
    which = p.add_mutually_exclusive_group(required=True)
    which.add_argument("--id")
    which.add_argument("--text")
    p.add_argument("--timeout", type=float, default=30)
    args = p.parse_args()
    end = time.monotonic() + args.timeout
    while True:
        rect = find(args)
        if rect:
            x, y, w, h = rect
            print(x + w // 2, y + h // 2)
            return 0
        if time.monotonic() >= end:
            print("not found", file=sys.stderr)
            return 1
        # Each look walks the whole tree over the bus; looking too often
        # starves the program it looks at.
        time.sleep(1.0)


if __name__ == "__main__":
    sys.exit(main())
