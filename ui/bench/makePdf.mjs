// Writes plain text PDFs of any length for the interface benchmark: letter pages, each with a title
// and a column of body text, so every page costs the renderer about the same.
import { createWriteStream } from "node:fs";

const LINES = [
  "The quick brown fox jumps over the lazy dog near the riverbank at dawn.",
  "Section references, tables and appendices follow the order of the contract.",
  "Each party keeps a signed copy; the terms below apply from the date above.",
  "Measurements are given in millimetres unless another unit is named.",
];

function pageContent(n, top) {
  const rows = [`BT /F1 22 Tf 72 ${top - 72} Td (Page ${n}) Tj ET`];
  for (let i = 0; i < 36; i++) {
    rows.push(`BT /F1 10 Tf 72 ${top - 112 - i * 16} Td (${LINES[(n + i) % LINES.length]}) Tj ET`);
  }
  return rows.join("\n");
}

export const LETTER = { width: 612, height: 792 };

/** Writes a PDF of `pages` pages of `size` points to `path`; resolves once the file is complete. */
export function writeTextPdf(path, pages, size = LETTER) {
  return new Promise((resolve, reject) => {
    const out = createWriteStream(path);
    out.on("error", reject);
    const offsets = [];
    let at = 0;
    const write = (text) => {
      out.write(text, "latin1");
      at += Buffer.byteLength(text, "latin1");
    };
    const object = (num, body) => {
      offsets[num] = at;
      write(`${num} 0 obj\n${body}\nendobj\n`);
    };
    write("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n");
    // 1 catalog, 2 page tree, 3 font, then a page and its content for each page.
    const kids = [];
    for (let i = 0; i < pages; i++) kids.push(`${4 + 2 * i} 0 R`);
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(2, `<< /Type /Pages /Count ${pages} /Kids [${kids.join(" ")}] >>`);
    object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (let i = 0; i < pages; i++) {
      const content = pageContent(i + 1, size.height);
      object(
        4 + 2 * i,
        `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${size.width} ${size.height}] /Resources << /Font << /F1 3 0 R >> >> /Contents ${5 + 2 * i} 0 R >>`,
      );
      object(5 + 2 * i, `<< /Length ${Buffer.byteLength(content, "latin1")} >>\nstream\n${content}\nendstream`);
    }
    const count = 4 + 2 * pages;
    const xref = at;
    write(`xref\n0 ${count}\n0000000000 65535 f \n`);
    for (let i = 1; i < count; i++) write(`${String(offsets[i]).padStart(10, "0")} 00000 n \n`);
    write(`trailer\n<< /Size ${count} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`);
    out.end(resolve);
  });
}
