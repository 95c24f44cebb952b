#!/usr/bin/env python3
"""Applies tools/patches/*.patch to the installed npm packages.

Each change replaces one exact text, found once, in a file of the tree (see a
patch file's head for the format and its reason). Idempotent: a change whose
result is already there is left alone. A file holding neither the text nor
its replacement stops with an error: the package changed and the patch has
to be looked at again.
"""
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def changes(patch):
    """(file, old, new) of each change of a patch file."""
    name, old, out = None, None, []
    for number, line in enumerate(patch.read_text(encoding="utf-8").splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        if line.startswith("--- "):
            name, old = line[4:].strip(), None
        elif line.startswith("-") and name and old is None:
            old = line[1:]
        elif line.startswith("+") and name and old is not None:
            out.append((name, old, line[1:]))
            old = None
        else:
            sys.exit(f"{patch.name}:{number}: not a line of a patch")
    if old is not None:
        sys.exit(f"{patch.name}: a '-' line without its '+' line")
    return out


def apply(patch):
    for name, old, new in changes(patch):
        path = ROOT / name
        if not path.is_file():
            sys.exit(f"{patch.name}: {name} is not installed")
        text, old, new = path.read_bytes(), old.encode(), new.encode()
        found, done = text.count(old), text.count(new)
        if found == 0 and done == 1:
            continue
        if found != 1 or done != 0:
            sys.exit(f"{patch.name}: {name} is not the file this patch was made for "
                     f"({found} of its text, {done} of its replacement)")
        path.write_bytes(text.replace(old, new))
        print(f"setup: patched {name} ({patch.name})")


def main():
    for patch in sorted((ROOT / "tools" / "patches").glob("*.patch")):
        apply(patch)


if __name__ == "__main__":
    main()
