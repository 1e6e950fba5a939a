// The page's app icons as PNGs, drawn from the game's SVG icon at build time: the few SVG shapes
// that icon uses (rect, circle, paths of straight lines, groups, one clip), each pixel sampled 4x4.
// Usage: node tools/site-icons.mjs ICON.svg OUT_DIR
// Writes icon-192.png, icon-512.png (the icon as drawn) and icon-maskable-512.png (the drawing
// inside the safe circle of a full black square, for launchers that cut their own shape).
// Anything else in the SVG stops the build with a message rather than draw a wrong icon.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { png } from './png.mjs';

function fail(message) {
  console.error(`site-icons: ${message}`);
  process.exit(1);
}

// ---- Reading the SVG ---------------------------------------------------------------------------

function attributes(text) {
  const out = {};
  for (const m of text.matchAll(/([\w:-]+)\s*=\s*"([^"]*)"/g)) out[m[1]] = m[2];
  return out;
}

function parseColour(value) {
  const m = /^#([0-9a-f]{6})$/i.exec(value || '');
  if (!m) fail(`colour "${value}" is not #rrggbb`);
  const n = parseInt(m[1], 16);
  return [n >> 16, (n >> 8) & 255, n & 255];
}

// A path's outline as lists of points: only M, L, H, V and Z (absolute), as the icon has them.
function parsePath(d) {
  const tokens = d.match(/[A-Za-z]|-?\d*\.?\d+/g) || [];
  const loops = [];
  let loop = null;
  let x = 0, y = 0, i = 0, command = '';
  const number = () => {
    if (i >= tokens.length || /[A-Za-z]/.test(tokens[i])) fail(`path "${d}": a number is missing`);
    return Number(tokens[i++]);
  };
  while (i < tokens.length) {
    if (/[A-Za-z]/.test(tokens[i])) command = tokens[i++];
    if (command === 'M') { x = number(); y = number(); loop = [[x, y]]; loops.push(loop); command = 'L'; }
    else if (command === 'L') { x = number(); y = number(); loop.push([x, y]); }
    else if (command === 'H') { x = number(); loop.push([x, y]); }
    else if (command === 'V') { y = number(); loop.push([x, y]); }
    else if (command === 'Z') { loop.closed = true; command = ''; }
    else fail(`path command "${command}" is not drawn here`);
  }
  return loops;
}

// The SVG as a list of shapes in painting order, each with its fill or stroke and its clip.
function readSvg(text) {
  const body = text.replace(/<\?[\s\S]*?\?>/g, '').replace(/<!--[\s\S]*?-->/g, '')
    .replace(/<title>[\s\S]*?<\/title>/g, '');
  const shapes = [];
  const clips = {};
  const stack = [{}];
  let clipBeingRead = null;
  let size = null;
  for (const m of body.matchAll(/<(\/?)([\w:-]+)([^>]*?)(\/?)>/g)) {
    const [, closing, name, rest] = m;
    if (closing) {
      if (name === 'clipPath') clipBeingRead = null;
      if (name === 'g' || name === 'svg') stack.pop();
      continue;
    }
    const a = attributes(rest);
    const inherited = { ...stack[stack.length - 1] };
    for (const key of ['fill', 'stroke', 'stroke-width', 'stroke-linecap']) {
      if (a[key] !== undefined) inherited[key] = a[key];
    }
    if (a['clip-path']) {
      const id = /^url\(#([\w-]+)\)$/.exec(a['clip-path']);
      if (!id || !clips[id[1]]) fail(`clip "${a['clip-path']}" is not defined before its use`);
      inherited.clip = clips[id[1]];
    }
    let shape = null;
    if (name === 'svg') {
      const box = (a.viewBox || '').split(/\s+/).map(Number);
      if (box.length !== 4 || box[0] !== 0 || box[1] !== 0) fail('the SVG needs a viewBox "0 0 W H"');
      size = { width: box[2], height: box[3] };
    } else if (name === 'defs') {
      // Only what it defines is read.
    } else if (name === 'clipPath') {
      clipBeingRead = a.id;
    } else if (name === 'g') {
      // Its attributes pass to what it holds.
    } else if (name === 'rect') {
      shape = { kind: 'rect', x: Number(a.x || 0), y: Number(a.y || 0), w: Number(a.width),
        h: Number(a.height), r: Number(a.rx || 0) };
    } else if (name === 'circle') {
      shape = { kind: 'circle', cx: Number(a.cx), cy: Number(a.cy), r: Number(a.r) };
    } else if (name === 'path') {
      shape = { kind: 'path', loops: parsePath(a.d || '') };
    } else {
      fail(`element <${name}> is not drawn here`);
    }
    if (name === 'svg' || name === 'g') stack.push(inherited);
    if (!shape) continue;
    if (clipBeingRead) {
      if (shape.kind !== 'rect') fail('a clip can only be a rect here');
      clips[clipBeingRead] = shape;
      continue;
    }
    const fill = inherited.fill === undefined ? '#000000' : inherited.fill;
    shape.fill = fill === 'none' ? null : parseColour(fill);
    shape.stroke = !inherited.stroke || inherited.stroke === 'none' ? null
      : parseColour(inherited.stroke);
    shape.width = Number(inherited['stroke-width'] || 1);
    if (shape.stroke && shape.kind === 'path' && inherited['stroke-linecap'] !== 'round') {
      fail('only round line caps are drawn here');
    }
    shape.clip = inherited.clip || null;
    shapes.push(shape);
  }
  if (!size) fail('no <svg> element');
  for (const shape of shapes) shape.box = bounds(shape);
  return { size, shapes };
}

// The box outside which a shape covers nothing (its stroke included).
function bounds(shape) {
  const half = shape.stroke ? shape.width / 2 : 0;
  let box;
  if (shape.kind === 'rect') box = [shape.x, shape.y, shape.x + shape.w, shape.y + shape.h];
  else if (shape.kind === 'circle') {
    box = [shape.cx - shape.r, shape.cy - shape.r, shape.cx + shape.r, shape.cy + shape.r];
  } else {
    const points = shape.loops.flat();
    box = [Math.min(...points.map((p) => p[0])), Math.min(...points.map((p) => p[1])),
      Math.max(...points.map((p) => p[0])), Math.max(...points.map((p) => p[1]))];
  }
  return [box[0] - half, box[1] - half, box[2] + half, box[3] + half];
}

// ---- Drawing -----------------------------------------------------------------------------------

function inRoundRect(x, y, r) {
  if (x < r.x || y < r.y || x > r.x + r.w || y > r.y + r.h) return false;
  const k = Math.min(r.r, r.w / 2, r.h / 2);
  const cx = Math.min(Math.max(x, r.x + k), r.x + r.w - k);
  const cy = Math.min(Math.max(y, r.y + k), r.y + r.h - k);
  return (x - cx) ** 2 + (y - cy) ** 2 <= k * k;
}

function inPolygon(x, y, loops) {
  let inside = false;  // even-odd: the icon's outlines do not cross themselves
  for (const loop of loops) {
    for (let i = 0, j = loop.length - 1; i < loop.length; j = i++) {
      const [xi, yi] = loop[i], [xj, yj] = loop[j];
      if ((yi > y) !== (yj > y) && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
    }
  }
  return inside;
}

function nearSegments(x, y, loops, half) {
  for (const loop of loops) {
    const n = loop.closed ? loop.length + 1 : loop.length;
    for (let i = 1; i < n; ++i) {
      const [ax, ay] = loop[i - 1], [bx, by] = loop[i % loop.length];
      const dx = bx - ax, dy = by - ay;
      const t = Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy || 1)));
      if ((x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= half * half) return true;
    }
  }
  return false;
}

function covers(shape, part, x, y, square) {
  if (shape.clip && !inRoundRect(x, y, square ? { ...shape.clip, r: 0 } : shape.clip)) return false;
  if (shape.kind === 'rect') return part === 'fill' && inRoundRect(x, y, shape);
  if (shape.kind === 'circle') {
    const d = Math.hypot(x - shape.cx, y - shape.cy);
    return part === 'fill' ? d <= shape.r : Math.abs(d - shape.r) <= shape.width / 2;
  }
  return part === 'fill' ? inPolygon(x, y, shape.loops) : nearSegments(x, y, shape.loops, shape.width / 2);
}

// RGBA pixels of the drawing at `pixels` square; the drawing takes `scale` of it, centred, over
// `background` (RGB, or null for transparent); `square` draws the clip's corners square.
function render(svg, pixels, scale, background, square = false) {
  const rgba = new Uint8Array(pixels * pixels * 4);
  const unit = (pixels * scale) / svg.size.width;
  const offset = (pixels - svg.size.width * unit) / 2;
  const grid = 4;
  for (let py = 0; py < pixels; ++py) {
    for (let px = 0; px < pixels; ++px) {
      let r = 0, g = 0, b = 0, a = 0;
      for (let sy = 0; sy < grid; ++sy) {
        for (let sx = 0; sx < grid; ++sx) {
          const x = (px + (sx + 0.5) / grid - offset) / unit;
          const y = (py + (sy + 0.5) / grid - offset) / unit;
          // The topmost shape that covers the sample gives its colour.
          let colour = background;
          for (let k = svg.shapes.length - 1; k >= 0; --k) {
            const shape = svg.shapes[k];
            const box = shape.box;
            if (x < box[0] || y < box[1] || x > box[2] || y > box[3]) continue;
            if (shape.stroke && covers(shape, 'stroke', x, y, square)) { colour = shape.stroke; break; }
            if (shape.fill && covers(shape, 'fill', x, y, square)) { colour = shape.fill; break; }
          }
          if (colour) { r += colour[0]; g += colour[1]; b += colour[2]; ++a; }
        }
      }
      const at = (py * pixels + px) * 4;
      if (a) {
        rgba[at] = Math.round(r / a); rgba[at + 1] = Math.round(g / a); rgba[at + 2] = Math.round(b / a);
      }
      rgba[at + 3] = Math.round((a * 255) / (grid * grid));
    }
  }
  return rgba;
}

const [source, outDir] = process.argv.slice(2);
if (!source || !outDir) fail('usage: node tools/site-icons.mjs ICON.svg OUT_DIR');
const svg = readSvg(readFileSync(source, 'utf8'));
writeFileSync(join(outDir, 'icon-192.png'), png(render(svg, 192, 1, null), 192, 192, 4));
writeFileSync(join(outDir, 'icon-512.png'), png(render(svg, 512, 1, null), 512, 512, 4));
// The maskable icon's safe zone is the centred circle of 80 % of its width: the square drawing
// fits in it at 0.8 / sqrt(2) of the width, on the game's black (the launcher rounds it).
writeFileSync(join(outDir, 'icon-maskable-512.png'),
  png(render(svg, 512, 0.8 / Math.SQRT2, [0, 0, 0], true), 512, 512, 4));
