#!/usr/bin/env node
// Builds the C++ source of an embedded asset table: every file under the given folders,
// Brotli-compressed, found through a perfect hash over the names.
//
//   node generate_asset_table.mjs --out FILE.cpp --function NAME [--fallback FILE.html] DIR...
//
// A file's name is "/" plus its path inside its folder, with "/" between components.
// Two files that end up with the same name stop the generation (exit code 2). When no
// "/index.html" results (an empty or missing interface build), the fallback page is
// embedded under that name so that the program always has a page to show.
// The output file is rewritten only when its text changes, so an unchanged interface
// does not recompile the program.

import { brotliCompressSync, constants as zlibConstants } from 'node:zlib';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

function fail(message, code = 2) {
  process.stderr.write(`generate_asset_table: ${message}\n`);
  process.exit(code);
}

function parseArguments(argv) {
  const options = { out: null, functionName: null, fallback: null, roots: [] };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === '--out' || arg === '--function' || arg === '--fallback') {
      const value = argv[++i];
      if (value === undefined) fail(`${arg} needs a value`, 1);
      if (arg === '--out') options.out = value;
      else if (arg === '--function') options.functionName = value;
      else options.fallback = value;
    } else if (arg.startsWith('--')) {
      fail(`unknown option ${arg}`, 1);
    } else {
      options.roots.push(arg);
    }
  }
  if (!options.out || !options.functionName) fail('usage: --out FILE.cpp --function NAME [--fallback PAGE] DIR...', 1);
  if (!/^[A-Za-z_][A-Za-z0-9_]*$/.test(options.functionName)) fail('--function must be a C++ identifier', 1);
  return options;
}

// Every regular file below root, in a stable order, with its asset name.
function collectFiles(root) {
  const found = [];
  if (!fs.existsSync(root)) return found;
  const walk = (folder, prefix) => {
    const entries = fs.readdirSync(folder, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    for (const entry of entries) {
      const full = path.join(folder, entry.name);
      const name = `${prefix}/${entry.name}`;
      const stat = fs.statSync(full);
      if (stat.isDirectory()) walk(full, name);
      else if (stat.isFile()) found.push({ name, file: full });
    }
  };
  walk(root, '');
  return found;
}

// FNV-1a over the name's bytes, started from the seed. Must match asset_hash.hpp.
function assetHash(seed, bytes) {
  let h = (0x811c9dc5 ^ seed) >>> 0;
  for (const b of bytes) {
    h = (h ^ b) >>> 0;
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  // Final mix: the table takes the low bits, which FNV alone leaves depending on the seed's low bits only.
  h = (h ^ (h >>> 16)) >>> 0;
  h = Math.imul(h, 0x85ebca6b) >>> 0;
  h = (h ^ (h >>> 13)) >>> 0;
  h = Math.imul(h, 0xc2b2ae35) >>> 0;
  h = (h ^ (h >>> 16)) >>> 0;
  return h;
}

function perfectHash(names) {
  let capacity = 1;
  while (capacity < names.length * 2) capacity *= 2;
  const encoded = names.map((n) => Buffer.from(n, 'utf8'));
  for (let seed = 0; seed < 1_000_000; seed++) {
    const slots = new Array(capacity).fill(-1);
    let ok = true;
    for (let i = 0; i < encoded.length && ok; i++) {
      const slot = assetHash(seed, encoded[i]) & (capacity - 1);
      if (slots[slot] !== -1) ok = false;
      else slots[slot] = i;
    }
    if (ok) return { seed, capacity, slots };
  }
  fail('no perfect hash seed found');
}

// Content-policy hashes of the inline scripts of a page (external scripts need none).
function inlineScriptHashes(html) {
  const hashes = [];
  const pattern = /<script\b([^>]*)>([\s\S]*?)<\/script\s*>/gi;
  for (const match of html.matchAll(pattern)) {
    if (/\bsrc\s*=/.test(match[1])) continue;
    const digest = createHash('sha256').update(match[2], 'utf8').digest('base64');
    hashes.push(`'sha256-${digest}'`);
  }
  return hashes;
}

function cString(text) {
  return JSON.stringify(text).replace(/\?/g, '\\?');
}

function byteArray(bytes) {
  const lines = [];
  for (let i = 0; i < bytes.length; i += 24) {
    lines.push('  ' + Array.from(bytes.subarray(i, i + 24), (b) => `${b}`).join(',') + ',');
  }
  return lines.join('\n');
}

function main() {
  const options = parseArguments(process.argv.slice(2));
  const files = [];
  const seen = new Map();
  for (const root of options.roots) {
    for (const entry of collectFiles(root)) {
      if (seen.has(entry.name)) {
        fail(`duplicate asset name ${entry.name} (${seen.get(entry.name)} and ${entry.file})`);
      }
      seen.set(entry.name, entry.file);
      files.push({ name: entry.name, bytes: fs.readFileSync(entry.file) });
    }
  }
  if (!seen.has('/index.html')) {
    if (!options.fallback) fail('no /index.html and no fallback page');
    files.push({ name: '/index.html', bytes: fs.readFileSync(options.fallback) });
  }

  const entries = files.map((f) => ({
    name: f.name,
    raw: f.bytes,
    compressed: brotliCompressSync(f.bytes, {
      params: {
        [zlibConstants.BROTLI_PARAM_QUALITY]: 11,
        [zlibConstants.BROTLI_PARAM_SIZE_HINT]: f.bytes.length,
      },
    }),
    scriptHashes: f.name.endsWith('.html') ? inlineScriptHashes(f.bytes.toString('utf8')) : [],
  }));
  const { seed, capacity, slots } = perfectHash(entries.map((e) => e.name));

  const out = [];
  out.push('// Generated by desktop/assets/generate_asset_table.mjs. Do not edit.');
  out.push('#include "assets/asset_table.hpp"');
  out.push('');
  out.push('namespace {');
  entries.forEach((e, i) => {
    out.push(`const unsigned char asset_${i}[] = {`);
    out.push(byteArray(e.compressed));
    out.push('};');
  });
  entries.forEach((e, i) => {
    out.push(`const std::string_view asset_${i}_hashes[] = {${e.scriptHashes.map(cString).join(', ')}${e.scriptHashes.length ? '' : '""'}};`);
  });
  out.push('const desktop::AssetEntry entries[] = {');
  entries.forEach((e, i) => {
    out.push(`  {${cString(e.name)}, {asset_${i}, ${e.compressed.length}}, ${e.raw.length}, {asset_${i}_hashes, ${e.scriptHashes.length}}},`);
  });
  out.push('};');
  out.push(`const int slots[] = {${slots.join(', ')}};`);
  out.push('}  // namespace');
  out.push('');
  out.push('namespace desktop {');
  out.push(`const AssetTable& ${options.functionName}() {`);
  out.push(`  static const AssetTable table({entries, ${entries.length}}, {slots, ${capacity}}, ${seed}u, {});`);
  out.push('  return table;');
  out.push('}');
  out.push('}  // namespace desktop');
  out.push('');
  const text = out.join('\n');

  const previous = fs.existsSync(options.out) ? fs.readFileSync(options.out, 'utf8') : null;
  if (previous !== text) {
    fs.mkdirSync(path.dirname(path.resolve(options.out)), { recursive: true });
    const temporary = `${options.out}.tmp-${process.pid}`;
    fs.writeFileSync(temporary, text);
    fs.renameSync(temporary, options.out);
  }
}

main();
