#!/usr/bin/env bash
# Makes PDFs with the real producers Debian packages, for tests that need files shaped the way
# those programs write them:
#
#   scripts/make-producer-pdfs.sh OUTDIR
#
# OUTDIR receives one folder per producer (cairo-pango, chromium, ghostscript, groff,
# tesseract, libreoffice) with its PDFs. The sources are in pdf-library/model/producers/.
# Every producer listed must be installed (scripts/setup.sh installs them); a missing one or a
# failed run stops the script with a non-zero status and nothing half-written is left in OUTDIR.
# The build makes the same folder once as build/producer-pdfs (the `producer_pdfs` target);
# tests find it through FOLVANE_PRODUCER_PDF_DIR.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sources="$here/pdf-library/model/producers"
out="$1"

for tool in /usr/bin/python3 pango-view chromium ps2pdf groff tesseract pdftoppm soffice; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "make-producer-pdfs: $tool is not installed (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

# Everything is made in a scratch folder first and moved into place at the end.
work="$(mktemp -d "${TMPDIR:-/tmp}/folvane-producers-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"/{cairo-pango,chromium,ghostscript,groff,tesseract,libreoffice,home}
export HOME="$work/home"                 # chromium and LibreOffice keep profiles there
export SOURCE_DATE_EPOCH=1767225600     # fixed dates where the producer honours it
export OMP_THREAD_LIMIT=1               # Tesseract: one thread, the machine is shared

# cairo with Pango: ligatures in ActualText spans, mixed styles, right-to-left and combining text.
/usr/bin/python3 "$sources/cairo_pango.py" "$work/cairo-pango"
pango-view -q --font="DejaVu Serif 14" --width=300 --output="$work/cairo-pango/pango-view.pdf" \
  "$sources/paragraph.txt"

# Chromium's print to PDF (Skia).
timeout 120 chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer \
  --user-data-dir="$work/home/chromium" --print-to-pdf="$work/chromium/article.pdf" \
  "file://$sources/article.html" >/dev/null 2>&1
test -s "$work/chromium/article.pdf"
# With its print header and footer (the date, the title, the address and the page number).
timeout 120 chromium --headless --no-sandbox --disable-gpu \
  --user-data-dir="$work/home/chromium" --print-to-pdf="$work/chromium/notice.pdf" \
  "file://$sources/notice.html" >/dev/null 2>&1
test -s "$work/chromium/notice.pdf"
timeout 120 chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer \
  --user-data-dir="$work/home/chromium" --print-to-pdf="$work/chromium/header.pdf" \
  "file://$sources/header.html" >/dev/null 2>&1
test -s "$work/chromium/header.pdf"
# Amounts set one glyph an object.
timeout 120 chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer \
  --user-data-dir="$work/home/chromium" --print-to-pdf="$work/chromium/invoice.pdf" \
  "file://$sources/invoice.html" >/dev/null 2>&1
test -s "$work/chromium/invoice.pdf"

# Ghostscript from hand-written PostScript, and groff through PostScript or its own PDF writer.
ps2pdf "$sources/shapes.ps" "$work/ghostscript/shapes.pdf"
ps2pdf "$sources/fonts.ps" "$work/ghostscript/fonts.pdf"
groff -ms -t -Tps "$sources/report.ms" > "$work/home/report.ps"
ps2pdf "$work/home/report.ps" "$work/groff/report-ps2pdf.pdf"
groff -ms -t -Tpdf "$sources/report.ms" > "$work/groff/report-gropdf.pdf"
# Justified lines that Ghostscript writes with letter and word spacing of their own (Tc, Tw).
groff -man -Tps "$sources/tide.1" > "$work/home/tide.ps"
ps2pdf "$work/home/tide.ps" "$work/groff/man-ps2pdf.pdf"
groff -ms -Tps "$sources/harbour.ms" > "$work/home/harbour.ps"
ps2pdf "$work/home/harbour.ps" "$work/groff/harbour-ps2pdf.pdf"
groff -ms -Tps "$sources/columns.ms" > "$work/home/columns.ps"
ps2pdf "$work/home/columns.ps" "$work/groff/columns-ps2pdf.pdf"
groff -ms -Tps "$sources/narrow-gutter.ms" > "$work/home/narrow-gutter.ps"
ps2pdf "$work/home/narrow-gutter.ps" "$work/groff/narrow-gutter-ps2pdf.pdf"

# Tesseract: invisible text over a scan (a page of the groff report as a grey picture).
pdftoppm -r 200 -f 1 -l 1 -gray -png "$work/groff/report-ps2pdf.pdf" "$work/home/scan"
tesseract "$work/home/scan-1.png" "$work/tesseract/scan" pdf >/dev/null 2>&1
test -s "$work/tesseract/scan.pdf"

# LibreOffice in headless convert mode.
timeout 180 soffice --headless --norestore --convert-to pdf --outdir "$work/libreoffice" \
  "$sources/memo.fodt" "$sources/spacing.fodt" "$sources/columns.fodt" "$sources/labels.fodt" >/dev/null 2>&1
test -s "$work/libreoffice/memo.pdf"
test -s "$work/libreoffice/labels.pdf"
test -s "$work/libreoffice/spacing.pdf"
test -s "$work/libreoffice/columns.pdf"

mkdir -p "$out"
for producer in cairo-pango chromium ghostscript groff tesseract libreoffice; do
  rm -rf "${out:?}/$producer"
  mv "$work/$producer" "$out/$producer"
done
echo "make-producer-pdfs: $(find "$out" -name '*.pdf' | wc -l) PDFs in $out"
