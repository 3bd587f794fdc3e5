#!/usr/bin/env python3
"""Lists every comment in the tree that shares a run of words with a set of Markdown texts.

    scripts/comment-word-runs.py TEXT_DIR [--words 16]

Comments are read from the files git tracks: C and C++, TypeScript and JavaScript (`//` and `/* */`),
CMake, shell and Python (`#`, and Python's triple-quoted strings). Lines of one comment that follow each
other are joined, so a run may cross line ends. Case and punctuation are ignored on both sides. Each hit
prints as `path:line: words` (the line where the shared run starts); the exit status is 1 when there is
a hit, so the script can guard a check.
"""

import argparse
import pathlib
import re
import subprocess
import sys

C_LIKE = {".c", ".cc", ".cpp", ".h", ".hpp", ".ts", ".tsx", ".js", ".mjs", ".cjs", ".jsx"}
HASH = {".cmake", ".sh", ".py", ".bash"}


def words_of(text):
    return re.sub(r"[^0-9a-z]+", " ", text.lower()).split()


def c_like_comments(text):
    """(line, text) of every comment, skipping string, character and template literals."""
    out = []
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append((line, text[i + 2:end]))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end
            body = text[i + 2:end]
            for k, part in enumerate(body.split("\n")):
                out.append((line + k, part))
            line += body.count("\n")
            i = end + 2
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not text[i - 1].isalnum()):
            # C++ raw string: R"delim( ... )delim"
            open_paren = text.find("(", i)
            delim = text[i + 2:open_paren]
            end = text.find(")" + delim + '"', open_paren)
            end = n if end < 0 else end + len(delim) + 2
            line += text.count("\n", i, end)
            i = end
        elif c in "\"'`":
            j = i + 1
            while j < n and text[j] != c:
                if text[j] == "\\":
                    j += 1
                elif text[j] == "\n" and c != "`":
                    break  # an apostrophe in JSX text or a broken literal: stop at the line's end
                j += 1
            line += text.count("\n", i, min(j, n))
            i = j + 1 if j < n and text[j] == c else j
        else:
            i += 1
    return out


def hash_comments(text, python):
    out = []
    lines = text.split("\n")
    k = 0
    while k < len(lines):
        raw = lines[k]
        stripped = raw.lstrip()
        if python and stripped[:3] in ('"""', "'''"):
            quote = stripped[:3]
            rest = stripped[3:]
            start = k
            body = [rest]
            while quote not in body[-1] and k + 1 < len(lines):
                k += 1
                body.append(lines[k])
            body[-1] = body[-1].split(quote)[0]
            out.extend((start + 1 + m, b) for m, b in enumerate(body))
            k += 1
            continue
        pos = hash_position(raw)
        if pos is not None and not (k == 0 and raw.startswith("#!")):
            out.append((k + 1, raw[pos + 1:]))
        k += 1
    return out


def hash_position(line):
    """Where a `#` comment starts, outside quotes; None when the line has none."""
    quote = None
    for i, c in enumerate(line):
        if quote:
            if c == "\\":
                continue
            if c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif c == "#" and (i == 0 or line[i - 1] in " \t;(") and not line[i:].startswith("#{"):
            return i
    return None


def comment_blocks(path, text):
    """Comments of one file, consecutive lines joined: list of [(line, word)]."""
    suffix = path.suffix
    if suffix in C_LIKE:
        lines = c_like_comments(text)
    elif suffix in HASH or path.name == "CMakeLists.txt":
        lines = hash_comments(text, suffix == ".py")
    else:
        return []
    blocks, current, last = [], [], None
    for line, body in lines:
        if last is not None and line > last + 1:
            blocks.append(current)
            current = []
        current.extend((line, w) for w in words_of(body))
        last = line
    if current:
        blocks.append(current)
    return blocks


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("texts", help="folder of Markdown texts to compare with")
    parser.add_argument("--words", type=int, default=16)
    parser.add_argument("--root", default=".")
    args = parser.parse_args()
    n = args.words

    runs = set()
    for md in sorted(pathlib.Path(args.texts).glob("*.md")):
        w = words_of(md.read_text(encoding="utf-8", errors="replace"))
        runs.update(tuple(w[i:i + n]) for i in range(len(w) - n + 1))

    root = pathlib.Path(args.root)
    files = subprocess.run(["git", "ls-files"], cwd=root, capture_output=True, text=True, check=True).stdout.split()
    hits = 0
    for name in files:
        path = root / name
        if "node_modules" in path.parts or not path.is_file():
            continue
        try:
            text = path.read_text(encoding="utf-8")
        except (UnicodeDecodeError, OSError):
            continue
        for block in comment_blocks(path, text):
            words = [w for _, w in block]
            i = 0
            while i + n <= len(words):
                if tuple(words[i:i + n]) in runs:
                    j = i + n
                    while j < len(words) and tuple(words[j - n + 1:j + 1]) in runs:
                        j += 1
                    print(f"{name}:{block[i][0]}: {' '.join(words[i:j])}")
                    hits += 1
                    i = j
                else:
                    i += 1
    print(f"{hits} comment runs of {n} or more words shared with {args.texts}", file=sys.stderr)
    return 1 if hits else 0


if __name__ == "__main__":
    sys.exit(main())
