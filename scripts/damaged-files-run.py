#!/usr/bin/env python3
"""Damaged-files run: makes damaged PDFs from the corpus, the producer PDFs and the viewer corpus
(shared/corpus-viewer) and runs each through folvane-document-round (open, render, a change, pick a
box and a click, replace, add text, save, undo), then judges the result.

Besides damage at random places, each file is damaged at chosen places: a chunk deleted, swapped
with a later one, or bytes flipped, at every object boundary of a small file (one with at most
--boundaries objects) and at a spread of --places offsets of a larger one (--viewer-places for the
viewer corpus, whose files are many).

A file passes when the round did not crash, no command in it hung (took more than twice the
library's 15 s budgets), every failure came with a sentence, every saved file passes
`qpdf --check` (or qpdf finds nothing wrong in it that it does not find in the damaged input: stream
data broken there is written as it was), and no page that qpdf can read was lost on opening or saving. Rounds over 30 s are
listed, not failed: a hostile page may spend a budget in each of several commands. Prints a
summary and each failure; exits 1 when anything failed.

    python3 scripts/damaged-files-run.py [--out DIR] [--round build/bin/folvane-document-round]
        [--producers build/producer-pdfs] [--viewer-places 4] [--only WORD] [--viewer-originals]

With --viewer-originals it runs the viewer corpus undamaged instead, every page drawn and picked:
each file must open with every page qpdf counts (or be refused only where qpdf finds none), draw
and pick every page mutool draws in under a second, and save soundly when qpdf finds it sound.
"""
import argparse
import concurrent.futures
import json
import os
import random
import re
import subprocess
import sys
import time
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CORPUS = ROOT.parent / "shared" / "corpus"
VIEWER_CORPUS = ROOT.parent / "shared" / "corpus-viewer" / "pdfs"
SLOW_ROUND = 30.0
COMMAND_LIMIT = 30.0  # twice the library's time budgets: a command past it hangs the engine
ROUND_LIMIT = 600


# ---- hand-made hostile files --------------------------------------------------------------

def make_pdf(objects, trailer_extra=b""):
    out = b"%PDF-1.7\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R %s>>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, trailer_extra, xref)
    return out


def stream(body, extra=b""):
    return b"<< /Length %d %s>>\nstream\n" % (len(body), extra) + body + b"\nendstream"


def one_page(content, resources=b"<< >>", more=()):
    return make_pdf([b"<< /Type /Catalog /Pages 2 0 R >>",
                     b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources " + resources + b" >>",
                     stream(content)] + list(more))


def hand_made():
    files = {}
    files["self-length"] = make_pdf([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                                     b"<< /Length 4 0 R >>\nstream\n0 0 1 rg 10 10 100 100 re f\nendstream"])
    files["huge-count"] = one_page(b"0 0 1 rg 10 10 100 100 re f").replace(b"/Count 1", b"/Count 2147483647")
    files["huge-inline-image"] = one_page(b"q 100 0 0 100 0 0 cm BI /W 60000 /H 60000 /BPC 8 /CS /RGB ID \x00\x00\x00 EI Q")
    files["huge-image-xobject"] = one_page(b"q 100 0 0 100 0 0 cm /I Do Q", b"<< /XObject << /I 5 0 R >> >>",
                                           [stream(b"\x00" * 30, b"/Type /XObject /Subtype /Image /Width 60000 /Height 60000 /BitsPerComponent 8 /ColorSpace /DeviceRGB ")])
    files["tiny-tiles"] = one_page(b"/Pattern cs /P scn 0 0 612 792 re f", b"<< /Pattern << /P 5 0 R >> >>",
                                   [stream(b"0 0 0.0001 0.0001 re f", b"/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 0.001 0.001] /XStep 0.001 /YStep 0.001 /Resources << >> ")])
    forms = []
    for level in range(40):
        if level == 39:
            body = b"0 0 1 1 re f"
            res = b"<< >>"
        else:
            body = b"/F Do /F Do"
            res = b"<< /XObject << /F %d 0 R >> >>" % (6 + level)
        forms.append(stream(body, b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources " + res + b" "))
    files["form-fan-out"] = one_page(b"/F Do", b"<< /XObject << /F 5 0 R >> >>", forms)
    files["form-fan-out-text"] = one_page(b"BT /H 24 Tf 72 700 Td (Hello world) Tj ET /F Do",
                                          b"<< /XObject << /F 5 0 R >> /Font << /H %d 0 R >> >>" % (5 + len(forms)),
                                          forms + [b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"])
    files["deep-page"] = make_pdf([b"<< /Type /Catalog /Pages 2 0 R >>",
                                   b"<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
                                   b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Deep " + b"[" * 300 +
                                   b"]" * 300 + b" /Contents 4 0 R >>",
                                   stream(b"0 0 1 rg 10 10 100 100 re f"),
                                   b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"])
    deep = b"[" * 20000 + b"]" * 20000
    files["deep-nesting"] = make_pdf([b"<< /Type /Catalog /Pages 2 0 R /Deep " + deep + b" >>",
                                      b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"])
    files["looping-tree"] = make_pdf([b"<< /Type /Catalog /Pages 2 0 R >>",
                                      b"<< /Type /Pages /Kids [3 0 R 2 0 R 4 0 R] /Count 3 >>",
                                      b"<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 5 0 R] /Count 1 >>",
                                      b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                                      b"<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612 792] >>"])
    files["page-listed-200000-times"] = make_pdf([b"<< /Type /Catalog /Pages 2 0 R >>",
                                                  b"<< /Type /Pages /Kids [" + b"3 0 R " * 200000 + b"] /Count 200000 >>",
                                                  b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                                                  stream(b"0 0 1 rg 10 10 100 100 re f")])
    files["pattern-fill-of-one-point"] = one_page(
        b"q /Cs1 cs 0 0 1 /P1 scn 100 100 m f Q", b"<< /ColorSpace << /Cs1 [/Pattern /DeviceRGB] >> /Pattern << /P1 5 0 R >> >>",
        [stream(b"0 0 1 1 re f", b"/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 /Resources << >> ")])
    return files


# ---- mutations of corpus files --------------------------------------------------------------

def flip_bytes(data, rng):
    data = bytearray(data)
    for _ in range(rng.randint(1, 24)):
        data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
    return bytes(data)


def cut(data, rng):
    return data[: int(len(data) * rng.uniform(0.3, 0.97))]


def swap_chunks(data, rng):
    size = rng.randint(64, 2048)
    if len(data) < 3 * size:
        return flip_bytes(data, rng)
    a = rng.randrange(0, len(data) // 2 - size)
    b = rng.randrange(len(data) // 2, len(data) - size)
    return data[:a] + data[b:b + size] + data[a + size:b] + data[a:a + size] + data[b + size:]


def delete_chunk(data, rng):
    size = rng.randint(64, 4096)
    if len(data) < 4 * size:
        return cut(data, rng)
    start = rng.randrange(len(data) // 4, 3 * len(data) // 4 - size)
    return data[:start] + data[start + size:]


def broken_xref(data, rng):
    choice = rng.randrange(3)
    if choice == 0:  # zero some table entries
        def zero(match):
            return b"0000000000 00000 n" if rng.random() < 0.3 else match.group(0)
        return re.sub(rb"\d{10} \d{5} n", zero, data)
    if choice == 1:  # startxref points elsewhere
        return re.sub(rb"startxref\s+\d+", b"startxref\n%d" % rng.randrange(len(data)), data)
    return re.sub(rb"/Prev \d+", b"/Prev %d" % rng.randrange(len(data)), data) if b"/Prev" in data else data.replace(b"xref", b"xreF", 1)


def wrong_length(data, rng):
    def wrong(match):
        if rng.random() < 0.5:
            return match.group(0)
        value = int(match.group(1))
        return b"/Length " + rng.choice([b"0", b"%d" % (value * 7 + 100), b"-5", b"99999999999", b"1 0 R"])
    return re.sub(rb"/Length (\d+)(?! \d+ R)", wrong, data)


def deep_nesting(data, rng):
    depth = rng.choice([600, 5000, 50000])
    return data.replace(b"/Type /Catalog", b"/Type /Catalog /Deep " + b"[" * depth + b"]" * depth, 1).replace(
        b"/Type/Catalog", b"/Type/Catalog/Deep " + b"<<" * depth + b">>" * depth, 1)


def looping_tree(data, rng):
    match = re.search(rb"/Pages (\d+) 0 R", data)
    if not match:
        return data
    return data.replace(b"/Kids [", b"/Kids [" + match.group(1) + b" 0 R ", 1).replace(
        b"/Kids[", b"/Kids[" + match.group(1) + b" 0 R ", 1)


def huge_count(data, rng):
    return re.sub(rb"/Count \d+", b"/Count " + rng.choice([b"2147483647", b"-1", b"99999999", b"0"]), data, count=1)


def huge_image(data, rng):
    data = re.sub(rb"/Width \d+", b"/Width 60000", data)
    return re.sub(rb"/Height \d+", b"/Height 60000", data)


MUTATIONS = [flip_bytes, cut, swap_chunks, broken_xref, wrong_length, deep_nesting, looping_tree, huge_count, huge_image,
             delete_chunk]


# ---- damage at chosen places ------------------------------------------------------------------

def object_boundaries(data):
    """Where each "num gen obj" starts a line: the places a chunk of damage hurts most."""
    return [m.start() for m in re.finditer(rb"(?m)^[ \t]*\d+[ \t\r\n]+\d+[ \t\r\n]+obj\b", data)]


def chosen_places(data, boundaries_limit, spread, rng):
    """Every object boundary of a small file; a spread of object boundaries and offsets of a large one."""
    boundaries = object_boundaries(data)
    if len(boundaries) <= boundaries_limit:
        return boundaries or [len(data) // 3, len(data) // 2]
    picked = [boundaries[i * len(boundaries) // spread] for i in range(spread // 2)]
    picked += [len(data) * (2 * i + 1) // (2 * (spread - len(picked))) for i in range(spread - len(picked))]
    return sorted(set(picked))


def delete_at(data, place, rng):
    """A chunk deleted a few bytes into the object at `place`: the table's offsets after it all move."""
    start = min(place + rng.randint(0, 40), len(data) - 1)
    return data[:start] + data[start + rng.randint(16, 600):]


def swap_at(data, place, rng):
    """The chunk at `place` swapped with one elsewhere in the file."""
    size = rng.randint(32, 1024)
    other = rng.randrange(len(data))
    a, b = sorted((place, other))
    if b - a < size or b + size > len(data):
        return delete_at(data, place, rng)
    return data[:a] + data[b:b + size] + data[a + size:b] + data[a:a + size] + data[b + size:]


def flip_at(data, place, rng):
    """A few bytes of the object at `place` changed to other values."""
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        at = min(place + rng.randint(0, 120), len(data) - 1)
        data[at] = rng.choice([ord(" "), ord("J"), ord("0"), 0x1C, 0x00, ord("("), ord(">"), ord("]"),
                               data[at] ^ (1 << rng.randrange(8))])
    return bytes(data)


PLACED = [delete_at, swap_at, flip_at]


def damaged_at_places(source, data, inputs, boundaries_limit, spread, rng):
    made = []
    for n, place in enumerate(chosen_places(data, boundaries_limit, spread, rng)):
        mutation = PLACED[n % len(PLACED)]
        path = inputs / ("%s-%s-%d.pdf" % (source.stem, mutation.__name__, place))
        path.write_bytes(mutation(data, place, rng))
        made.append(path)
    return made


# ---- bytes changed at seeded places -----------------------------------------------------------

FLIP_VALUES = b" \n\r0123456789/<>[]()%RJ\x00\x1c\x7f\xff"


def flipped_copy(data, name, n, seed):
    """`data` with 1 to 8 bytes changed, at places and to values chosen by (seed, name, n) alone, so
    that any one case can be made again by itself. Half the places are in the 200 bytes after an
    object's start (dictionaries, tables, stream heads), half anywhere; half the values any byte,
    half one that means something to a PDF parser."""
    rng = random.Random("%d:%s:%d" % (seed, name, n))
    boundaries = object_boundaries(data)
    data = bytearray(data)
    for _ in range(rng.randint(1, 8)):
        if boundaries and rng.random() < 0.5:
            at = min(rng.choice(boundaries) + rng.randrange(200), len(data) - 1)
        else:
            at = rng.randrange(len(data))
        data[at] = rng.randrange(256) if rng.random() < 0.5 else rng.choice(FLIP_VALUES)
    return bytes(data)


def byte_flip_sources(only):
    """Every viewer-corpus and corpus PDF, whatever its size."""
    sources = sorted(p for p in VIEWER_CORPUS.glob("*.pdf") if chosen(p, only))
    return sources + sorted(p for p in CORPUS.rglob("*.pdf") if chosen(p, only))


# ---- judging ----------------------------------------------------------------------------

def qpdf_pages(path):
    """The pages qpdf finds walking the page tree (--show-npages would trust /Count) whose objects
    it can read: a page-tree entry whose object is gone from the file (a deleted chunk took it)
    is listed by qpdf as a page, but reads as null, and no reader can show it."""
    try:
        result = subprocess.run(["qpdf", "--show-pages", str(path)], capture_output=True, timeout=120)
    except subprocess.TimeoutExpired:  # hundreds of thousands of pages: no count to judge by
        return None
    if result.returncode not in (0, 3):
        return None
    listed = re.findall(rb"^page \d+: (\d+) (\d+) R", result.stdout, re.M)
    try:
        objects = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", str(path)], capture_output=True, timeout=120)
    except subprocess.TimeoutExpired:
        return len(listed)
    try:  # a damaged name or string can hold bytes that are no UTF-8
        values = json.loads(objects.stdout.decode(errors="replace"))["qpdf"][1]
    except (ValueError, KeyError, IndexError):
        return len(listed)
    return sum(1 for num, gen in listed
               if isinstance(values.get("obj:%s %s R" % (num.decode(), gen.decode()), {}).get("value"), dict))


def check_findings(output, path):
    """What qpdf --check says about a file, without the file's name and the offsets, which a save
    changes."""
    text = output.decode(errors="replace").replace(str(path), "FILE")
    return {re.sub(r"\(offset \d+\)|offset \d+", "", line).strip()
            for line in text.splitlines() if line.startswith(("WARNING", "ERROR"))}


def damage_carried_over(source, saved_check):
    """Whether everything qpdf --check finds wrong in the saved file it finds in the damaged input
    too: stream data the input's own damage broke is written as it was, not mended or lost."""
    saved = check_findings(saved_check.stdout + saved_check.stderr, saved_check.args[-1])
    if not saved:
        return False
    try:
        source_check = subprocess.run(["qpdf", "--check", str(source)], capture_output=True, timeout=120)
    except subprocess.TimeoutExpired:
        return False
    return saved <= check_findings(source_check.stdout + source_check.stderr, source)


def sanitizer_report(text):
    """Whether a round's output holds a sanitizer build's report (it exits with an error then)."""
    return "Sanitizer" in text or "runtime error:" in text


def chosen(path, only):
    return not only or any(word and word in path.name for word in only.split(","))


def judge(round_program, path, out_dir, choice, every_page=False, round_limit=ROUND_LIMIT):
    saved = out_dir / (path.stem + ".saved.pdf")
    started = time.monotonic()
    try:
        result = subprocess.run([str(round_program), str(path), str(saved), str(choice)] +
                                (["every-page"] if every_page else []), capture_output=True, timeout=round_limit)
        code, output = result.returncode, result.stdout.decode(errors="replace") + result.stderr.decode(errors="replace")[-2000:]
    except subprocess.TimeoutExpired:
        code, output = "timeout", ""
    seconds = time.monotonic() - started
    judged_from = time.monotonic()
    problems = []
    carried_over = False
    first_line = output.splitlines()[0] if output else ""
    report = dict(re.findall(r"(\w+)=(\S*)", first_line))
    if "refusal=" in first_line:  # a sentence, with spaces
        report["refusal"] = first_line.split("refusal=", 1)[1]
    if code == "timeout":
        problems.append("hung: killed after %d s" % round_limit)
    elif code != 0:
        problems.append("crashed (%s): %s" % (code, output.strip()[-400:]))
    slowest = int(report.get("slowest_ms", "0") or 0) / 1000.0
    if slowest > COMMAND_LIMIT:
        problems.append("hung: %s took %.1f s" % (report.get("slowest"), slowest))
    if report.get("unexplained") == "1":
        problems.append("a command failed without a sentence")
    readable = qpdf_pages(path)
    opened_pages = int(report.get("pages", "0") or 0)
    if report.get("opened") == "1" and readable is not None and opened_pages < readable:
        problems.append("lost pages on opening: qpdf reads %d, opened %d" % (readable, opened_pages))
    if report.get("saved") == "1" and saved.exists():
        try:
            check = subprocess.run(["qpdf", "--check", str(saved)], capture_output=True, timeout=120)
        except subprocess.TimeoutExpired:  # qpdf's own time (200,000 pages on a loaded machine): no judgement
            check = None
        carried_over = check is not None and check.returncode != 0 and damage_carried_over(path, check)
        if check is not None and check.returncode != 0 and not carried_over:
            kind = "warns" if check.returncode == 3 else "fails"
            problems.append("saved file %s in qpdf --check: " % kind + check.stdout.decode(errors="replace").strip()[-300:])
        saved_readable = qpdf_pages(saved)
        if saved_readable is not None and saved_readable != int(report.get("saved_pages", "0") or 0):
            problems.append("saved %s pages, qpdf reads %d" % (report.get("saved_pages"), saved_readable))
    return {"file": path.name, "seconds": seconds, "judge_seconds": time.monotonic() - judged_from, "problems": problems,
            "report": report, "qpdf_pages": readable, "damage_carried_over": carried_over}


def mutool_drawn_pages(path, pages):
    """The pages mutool draws, each in under a second."""
    drawn = set()
    for page in range(1, pages + 1):
        started = time.monotonic()
        try:
            result = subprocess.run(["mutool", "draw", "-q", "-o", "/dev/null", "-F", "png", "-w", "120", str(path),
                                     str(page)], capture_output=True, timeout=10)
        except subprocess.TimeoutExpired:
            continue
        if result.returncode == 0 and time.monotonic() - started < 1.0:
            drawn.add(page)
    return drawn


def judge_original(round_program, path, out_dir, round_limit=ROUND_LIMIT):
    """An undamaged viewer-corpus file: opened with every page qpdf counts, every page mutool draws
    drawn and picked, and saved as a sound file when qpdf finds the input sound."""
    result = judge(round_program, path, out_dir, 0, every_page=True, round_limit=round_limit)
    report = result["report"]
    try:
        input_sound = subprocess.run(["qpdf", "--check", str(path)], capture_output=True, timeout=120).returncode == 0
    except subprocess.TimeoutExpired:
        input_sound = False
    if not input_sound:  # an unsound input's save is judged by the pages it keeps, not by qpdf's warnings
        result["problems"] = [p for p in result["problems"] if "in qpdf --check" not in p]
    result["input_sound"] = input_sound
    readable = result["qpdf_pages"] or 0
    # A locked file asks for its password: qpdf lists its pages without reading them.
    if report.get("opened") != "1" and readable > 0 and "password" not in report.get("refusal", ""):
        result["problems"].append("refused (%s) although qpdf reads %d pages" % (report.get("refusal", ""), readable))
    if report.get("opened") == "1":
        pages = int(report.get("pages", "0") or 0)
        missed = set()
        for key in ("undrawn", "unpicked"):
            missed |= {int(n) for n in report.get(key, "").split(",") if n}
        if missed:
            drawn_by_mutool = mutool_drawn_pages(path, min(pages, max(missed)))
            lost = sorted(missed & drawn_by_mutool)
            if lost:
                result["problems"].append("pages mutool draws but not drawn or picked: %s (%s)" %
                                          (",".join(map(str, lost[:10])), report.get("refusal", "")))
        result["mutool_checked"] = len(missed)
    return result


def viewer_originals(args):
    out_dir = Path(args.out)
    out_dir.mkdir(parents=True, exist_ok=True)
    files = sorted(p for p in VIEWER_CORPUS.glob("*.pdf") if chosen(p, args.only))
    random.Random(args.seed).shuffle(files)  # in an order of their own: a run cut short is a fair sample
    results = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool, open(out_dir / "results.jsonl", "w") as log:
        futures = [pool.submit(judge_original, args.round, path, out_dir, args.round_limit) for path in files]
        for future in concurrent.futures.as_completed(futures):
            results.append(future.result())
            log.write(json.dumps(results[-1]) + "\n")  # kept as they come, for a run cut short
            log.flush()
    opened = [r for r in results if r["report"].get("opened") == "1"]
    refused = [r for r in results if r["report"].get("opened") != "1"]
    failed = [r for r in results if r["problems"]]

    def count(word):
        return sum(1 for r in results if any(word in p for p in r["problems"]))
    print("viewer corpus: %d files, opened %d (%d pages, qpdf counts %d in them), refused %d (qpdf finds pages in %d)"
          % (len(results), len(opened), sum(int(r["report"].get("pages", "0") or 0) for r in opened),
             sum(r["qpdf_pages"] or 0 for r in opened), len(refused), sum(1 for r in refused if (r["qpdf_pages"] or 0) > 0)))
    print("pages drawn %d, picked %d; pages not drawn or not picked that mutool draws: %d files" %
          (sum(int(r["report"].get("drawn", "0") or 0) for r in opened),
           sum(int(r["report"].get("picked_pages", "0") or 0) for r in opened), count("mutool draws")))
    print("saved %d (from sound inputs %d); crashed %d, hung %d, failed without a sentence %d, saved files failing "
          "qpdf --check from sound inputs %d, lost pages %d" %
          (sum(1 for r in results if r["report"].get("saved") == "1"),
           sum(1 for r in results if r["report"].get("saved") == "1" and r["input_sound"]), count("crashed"),
           count("hung"), count("without a sentence"), count("fails in qpdf") + count("warns in qpdf"),
           count("lost pages") + count(" pages, qpdf reads") + count("although qpdf reads")))
    slowest = max(results, key=lambda r: r["seconds"])
    print("slowest: %s %.1f s" % (slowest["file"], slowest["seconds"]))
    for r in sorted(failed, key=lambda r: r["file"]):
        print("FAIL %s: %s" % (r["file"], "; ".join(r["problems"])))
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=str(ROOT / "build" / "damaged-run"))
    parser.add_argument("--round", default=str(ROOT / "build" / "bin" / "folvane-document-round"))
    parser.add_argument("--per-file", type=int, default=12, help="damaged copies per corpus file")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--seed", type=int, default=14)
    parser.add_argument("--producers", default=str(ROOT / "build" / "producer-pdfs"),
                        help="the producer PDFs (the build's producer_pdfs target) damaged beside the corpus")
    parser.add_argument("--boundaries", type=int, default=64,
                        help="files with at most this many objects are damaged at every object boundary")
    parser.add_argument("--places", type=int, default=16, help="places damaged in a larger corpus file")
    parser.add_argument("--viewer-places", type=int, default=4, help="places damaged in each viewer-corpus file")
    parser.add_argument("--only", default="", help="only source files whose name holds one of these words (commas between)")
    parser.add_argument("--round-limit", type=int, default=ROUND_LIMIT, help="seconds before a round counts as hung")
    parser.add_argument("--byte-flips", type=int, default=0,
                        help="instead: every viewer-corpus and corpus file as it is and this many copies with "
                             "bytes changed at places chosen by --seed and the file's name (--only NAME makes one "
                             "file's cases again)")
    parser.add_argument("--viewer-originals", action="store_true",
                        help="instead: the viewer corpus undamaged, every page drawn and picked, judged beside mutool")
    args = parser.parse_args()
    if args.viewer_originals:
        return viewer_originals(args)

    out_dir = Path(args.out)
    inputs = out_dir / "inputs"
    inputs.mkdir(parents=True, exist_ok=True)
    if args.byte_flips:
        made = []
        for source in byte_flip_sources(args.only):
            data = source.read_bytes()
            path = inputs / source.name
            path.write_bytes(data)  # the file as it is, then its flipped copies
            made.append(path)
            for n in range(1, args.byte_flips + 1 if len(data) >= 64 else 1):
                path = inputs / ("%s-flips-%d.pdf" % (source.stem, n))
                path.write_bytes(flipped_copy(data, source.name, n, args.seed))
                made.append(path)
        # The round's choices follow from the file's name, so that a case run alone runs the same.
        return judge_all(args, made, out_dir, hand_made_count=0, choose=lambda index, path: zlib.crc32(path.name.encode()) % 256)
    rng = random.Random(args.seed)
    made = []
    for name, data in hand_made().items():
        path = inputs / (name + ".pdf")
        path.write_bytes(data)
        made.append(path)
    sources = sorted(p for p in CORPUS.rglob("*.pdf") if p.stat().st_size < 600_000)
    producers = Path(args.producers)
    if not producers.is_dir():
        sys.exit("No producer PDFs in %s: build the producer_pdfs target first." % producers)
    sources += sorted(p for p in producers.rglob("*.pdf") if p.stat().st_size < 600_000)
    sources = [p for p in sources if chosen(p, args.only)]
    for source in sources:
        data = source.read_bytes()
        for n in range(args.per_file):
            mutation = MUTATIONS[n % len(MUTATIONS)] if n < len(MUTATIONS) else rng.choice(MUTATIONS)
            path = inputs / ("%s-%s-%d.pdf" % (source.stem, mutation.__name__, n))
            path.write_bytes(mutation(data, rng))
            made.append(path)
        made += damaged_at_places(source, data, inputs, args.boundaries, args.places, rng)
    viewer = sorted(p for p in VIEWER_CORPUS.glob("*.pdf") if chosen(p, args.only) and p.stat().st_size < 4_000_000)
    for source in viewer:
        data = source.read_bytes()
        if len(data) < 64:
            continue
        made += damaged_at_places(source, data, inputs, args.viewer_places, args.viewer_places, rng)
    return judge_all(args, made, out_dir, hand_made_count=len(hand_made()))


def judge_all(args, made, out_dir, hand_made_count, choose=lambda index, path: index % 256):
    """Runs every file through the round (`choose` gives the round's choice byte), then prints the
    summary and each failure."""
    results = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool, open(out_dir / "results.jsonl", "w") as log:
        # In an order of their own, so that a run cut short has judged a fair sample.
        order = list(enumerate(made))
        random.Random(args.seed).shuffle(order)
        futures = [pool.submit(judge, args.round, path, out_dir, choose(index, path), round_limit=args.round_limit)
                   for index, path in order]
        for future in concurrent.futures.as_completed(futures):
            results.append(future.result())
            log.write(json.dumps(results[-1]) + "\n")  # kept as they come, for a run cut short
            log.flush()

    failed = [r for r in results if r["problems"]]
    opened = sum(1 for r in results if r["report"].get("opened") == "1")
    saved = sum(1 for r in results if r["report"].get("saved") == "1")
    refused_readable = [r for r in results if r["report"].get("opened") != "1" and (r["qpdf_pages"] or 0) > 0]
    slowest = max(results, key=lambda r: r["seconds"])
    slow = [r for r in results if r["seconds"] > SLOW_ROUND]

    def reported(key):
        return sum(1 for r in results if r["report"].get(key) == "1")

    def count(word):
        return sum(1 for r in results if any(word in p for p in r["problems"]))
    print("damaged files: %d (%d hand-made), opened %d, saved %d, failed %d" % (len(results), hand_made_count, opened, saved, len(failed)))
    print("text commands: a block picked in %d, replaced in %d, text added in %d" %
          (reported("picked"), reported("replaced"), reported("added")))
    print("crashed %d (sanitizer findings %d), hung %d, failed without a sentence %d, saved files failing "
          "qpdf --check %d, with qpdf warnings only %d, lost pages %d" %
          (count("crashed"), sum(1 for r in results if any("crashed" in p and sanitizer_report(p) for p in r["problems"])),
           count("hung"), count("without a sentence"), count("fails in qpdf"), count("warns in qpdf"),
           count("lost pages") + count(" pages, qpdf reads")))
    print("saved files whose only qpdf --check findings are the input's own, written as they were: %d" %
          sum(1 for r in results if r.get("damage_carried_over")))
    print("slowest: %s %.1f s; rounds over %.0f s: %d" % (slowest["file"], slowest["seconds"], SLOW_ROUND, len(slow)))
    for r in sorted(slow, key=lambda r: -r["seconds"])[:10]:
        print("  slow %s %.1f s (slowest command: %s %.1f s)" % (r["file"], r["seconds"], r["report"].get("slowest"),
                                                                int(r["report"].get("slowest_ms", "0") or 0) / 1000.0))
    print("refused although qpdf reads pages: %d" % len(refused_readable))
    for r in refused_readable[:20]:
        print("  refused %s (qpdf reads %d): %s" % (r["file"], r["qpdf_pages"], r["report"].get("refusal", "")))
    for r in sorted(failed, key=lambda r: r["file"]):
        print("FAIL %s: %s" % (r["file"], "; ".join(r["problems"])))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
