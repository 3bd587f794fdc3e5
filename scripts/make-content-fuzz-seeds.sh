#!/usr/bin/env bash
# Seeds for the content fuzz target: the decoded content streams of the first pages of every PDF
# in the shared corpus and in the producer PDFs (streams of one page joined by "%%NEXT", as the
# target splits them), plus the kept regression inputs of pdf-library/model/fuzz-seeds.
#
#   scripts/make-content-fuzz-seeds.sh OUTDIR [PRODUCER_PDF_DIR]
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 OUTDIR [PRODUCER_PDF_DIR]" >&2
  exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$1"
producers="${2:-$here/build/producer-pdfs}"
mkdir -p "$out"
cp "$here"/pdf-library/model/fuzz-seeds/* "$out"/

n=0
while IFS= read -r pdf; do
  for page in 1 2; do
    seed="$out/page-$n"
    mutool show -b "$pdf" "pages/$page/Contents" > "$seed" 2>/dev/null || { rm -f "$seed"; continue; }
    # head stops reading early; mutool's broken pipe is no failure.
    listing="$(mutool show "$pdf" "pages/$page/Contents" 2>/dev/null | head -c 2000 || true)"
    if [ "${listing:0:1}" = "[" ]; then  # an array of streams
      refs="$(grep -o '[0-9]* 0 R' <<<"$listing" | awk '{print $1}')"
      : > "$seed"
      first=1
      for ref in $refs; do
        [ $first = 1 ] || printf '%%%%NEXT' >> "$seed"
        first=0
        mutool show -b "$pdf" "$ref" >> "$seed" 2>/dev/null || true
      done
    fi
    if [ -s "$seed" ]; then n=$((n + 1)); else rm -f "$seed"; fi
  done
done < <(find "$here/../shared/corpus" "$producers" -name '*.pdf' 2>/dev/null | sort)
echo "make-content-fuzz-seeds: $(ls "$out" | wc -l) seeds in $out"
