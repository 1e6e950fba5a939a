// Writes the site's service worker from its template: the list of the site's files and a hash of
// their names, sizes and contents (the service worker checks what it fetches against it).
// Usage: node tools/site-precache.mjs TEMPLATE SITE_DIR FILE...   (FILE: names inside SITE_DIR)
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';

const [template, site, ...files] = process.argv.slice(2);
if (!template || !site || files.length === 0) {
  console.error('usage: node tools/site-precache.mjs TEMPLATE SITE_DIR FILE...');
  process.exit(2);
}
files.sort();
const hash = createHash('sha256');
for (const name of files) {
  const bytes = readFileSync(join(site, name));
  hash.update(`${name}\n${bytes.length}\n`);
  hash.update(bytes);
}
const build = hash.digest('hex').slice(0, 16);
const text = readFileSync(template, 'utf8');
if (!text.includes('[/* FILES */]') || !text.includes("'/* BUILD */'")) {
  console.error(`site-precache: ${template} has no place for the files or the build`);
  process.exit(1);
}
writeFileSync(join(site, basename(template)), text.replace('[/* FILES */]', JSON.stringify(files))
  .replace("'/* BUILD */'", `'${build}'`));
console.log(`site-precache: build ${build}, ${files.length} files`);
