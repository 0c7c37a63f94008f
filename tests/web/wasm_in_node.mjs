// The WebAssembly module under Node, through web/vantor-wasm.js as a page uses
// it: a session on a JavaScript host (a box scene picked by ray casting here),
// mouse input through the kit's input table, frame-by-frame transitions, the
// bookmark text, recording to memory and replaying it on another session,
// every host object released, and the module's compressed size.
//
//   node --no-experimental-fetch wasm_in_node.mjs BUILD_DIR
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { loadVantor, Mod } from '../../web/vantor-wasm.js';

const buildDir = path.resolve(process.argv[2]);
const W = 640, H = 480;
const BOX = { min: [-1, 0, -1], max: [1, 2, 1] };

const sub = (a, b) => a.map((v, i) => v - b[i]);
const add = (a, b) => a.map((v, i) => v + b[i]);
const scale = (a, s) => a.map((v) => v * s);
const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const norm = (a) => scale(a, 1 / Math.hypot(...a));

function axes(c) {
  const back = norm(sub(c.eye, c.target));
  const right = norm(cross(c.up, back));
  return { right, up: cross(back, right), back };
}

// The ray through a position (pixel centres at +0.5), perspective.
function ray(c, px, py) {
  const { right, up, back } = axes(c);
  const t = Math.tan((c.fov * Math.PI) / 360);
  const sx = ((2 * px) / c.width - 1) * t * (c.width / c.pixelHeight);
  const sy = (1 - (2 * py) / c.pixelHeight) * t;
  return { origin: c.eye, dir: norm(add(add(scale(right, sx), scale(up, sy)), scale(back, -1))) };
}

function project(c, p) {
  const { right, up, back } = axes(c);
  const d = sub(p, c.eye);
  const z = -dot(d, back);
  const t = Math.tan((c.fov * Math.PI) / 360);
  const sx = dot(d, right) / (z * t * (c.width / c.pixelHeight));
  const sy = dot(d, up) / (z * t);
  return [((sx + 1) * c.width) / 2, ((1 - sy) * c.pixelHeight) / 2];
}

function castBox(c, px, py) {
  const { origin, dir } = ray(c, px, py);
  let tNear = -Infinity, tFar = Infinity, axis = -1, sign = 0;
  for (let i = 0; i < 3; ++i) {
    const t1 = (BOX.min[i] - origin[i]) / dir[i], t2 = (BOX.max[i] - origin[i]) / dir[i];
    const lo = Math.min(t1, t2), hi = Math.max(t1, t2);
    if (lo > tNear) { tNear = lo; axis = i; sign = t1 < t2 ? -1 : 1; }
    tFar = Math.min(tFar, hi);
  }
  if (tNear > tFar || tNear < 0) return null;
  const normal = [0, 0, 0];
  normal[axis] = sign;
  return { point: add(origin, scale(dir, tNear)), normal };
}

function makeHost(log) {
  return {
    width: W, height: H,
    pick: (cam, x, y) => { log.picks++; return castBox(cam, x + 0.5, y + 0.5); },
    bounds: () => BOX,
    redraw: (interim) => { log.redraws.push(interim); },
    overlay: (shapes) => { log.overlays.push(shapes); },
  };
}

const sameCamera = (a, b) => ['eye', 'target', 'up'].every((k) => a[k].every((v, i) => Object.is(v, b[k][i]))) &&
  a.fov === b.fov && a.height === b.height;

function drag(s, button, mods, from, to, steps) {
  s.pointerDown(1, 'mouse', button, mods, from[0], from[1], 0);
  for (let i = 1; i <= steps; ++i) {
    s.pointerMove(1, from[0] + ((to[0] - from[0]) * i) / steps, from[1] + ((to[1] - from[1]) * i) / steps);
  }
  s.pointerUp(1, to[0], to[1], 0.5);
}

const vantor = await loadVantor({ url: path.join(buildDir, 'vantor.js') });
const log = { picks: 0, redraws: [], overlays: [] };
const s = vantor.createSession(makeHost(log));
s.camera = { eye: [3, 4, 9], target: [0, 1, 0], up: [0, 1, 0], fov: 45, height: 10, width: W, pixelHeight: H };

// Framing the box: target at its centre, the eye backed off along the view.
assert.equal(s.viewAll(), 0);
let c = s.camera;
assert.deepEqual(c.target.map((v) => Math.fround(v)), [0, 1, 0].map(Math.fround));
// The bounding sphere fits the smaller (vertical) half angle: distance r / sin(22.5 degrees).
const fit = Math.sqrt(3) / Math.sin(Math.PI / 8);
assert.ok(Math.abs(Math.hypot(...sub(c.eye, c.target)) - fit) < 1e-4 * fit, `distance ${Math.hypot(...sub(c.eye, c.target))}, not ${fit}`);

// A left drag orbits as a turntable: the eye moves, the horizon stays level.
assert.equal(s.setOrbitStyle(true), 0);
const before = s.camera;
drag(s, 1, 0, [300, 240], [380, 200], 8);
c = s.camera;
assert.ok(Math.hypot(...sub(c.eye, before.eye)) > 0.5, 'the drag moved the eye');
assert.ok(Math.abs(axes(c).right[1]) < 1e-6, `horizon level: right vector ${axes(c).right}`);

// The wheel zooms toward the pointer: the surface point under it stays under it.
const px = 350, py = 260;
const hitBefore = castBox(s.camera, px + 0.5, py + 0.5);
assert.ok(hitBefore, 'the box is under the pointer');
const distBefore = Math.hypot(...sub(s.camera.eye, hitBefore.point));
s.wheel(px, py, 2, 0);
const seen = project(s.camera, hitBefore.point);
assert.ok(Math.hypot(seen[0] - (px + 0.5), seen[1] - (py + 0.5)) <= 1, `point seen at ${seen}`);
assert.ok(Math.hypot(...sub(s.camera.eye, hitBefore.point)) < distBefore, 'the wheel zoomed in');

// A bookmark read back gives the camera bit for bit.
const mark = s.bookmark();
assert.ok(mark && mark.startsWith('{'), mark);
const marked = s.camera;
drag(s, 1, 0, [200, 200], [100, 260], 4);
assert.ok(!sameCamera(s.camera, marked));
assert.equal(s.goToBookmark(mark, false), 0);
// Eye and target bit for bit; the up is the view's own (the orthogonal part
// of the one the camera held), so the bookmark taken again is the same text.
const back = s.camera;
assert.ok(['eye', 'target'].every((k) => back[k].every((v, i) => Object.is(v, marked[k][i]))),
  'bookmark restored exactly: ' + JSON.stringify([mark, back, marked]));
assert.ok(Math.abs(dot(norm(back.up), axes(marked).up) - 1) < 1e-6, 'the same up');
assert.equal(s.bookmark(), mark);
assert.notEqual(s.goToBookmark('{"broken', false), 0, 'malformed text is refused');
assert.ok(sameCamera(s.camera, back), 'a refused bookmark changes nothing');

// A double click seeks with a transition that moves frame by frame; its end
// pose is that of the same seek without a transition.
const start = s.camera;
const other = vantor.createSession(makeHost({ picks: 0, redraws: [], overlays: [] }));
other.camera = start;
assert.equal(other.seek(W / 2, H / 2, 0.5, false), 0);
const expected = other.camera;
assert.ok(!sameCamera(expected, start), 'the seek moved the camera');
assert.equal(s.setTransitions(true, 0.5), 0);
assert.equal(s.doubleClick(1, 0, W / 2, H / 2), 0);
assert.ok(s.animating, 'the transition runs');
const frames = [];
for (let i = 0; i < 300 && s.animating; ++i) {
  s.frame(1 / 60);
  frames.push(s.camera.eye.join(','));
}
assert.ok(!s.animating, 'the transition ended');
assert.ok(new Set(frames).size >= 10, `distinct frames: ${new Set(frames).size} of ${frames.length}`);
assert.ok(frames.length >= 25 && frames.length <= 40, `a 0.5 s transition at 60 Hz took ${frames.length} frames`);
assert.ok(sameCamera(s.camera, expected), 'the end pose is exact');
s.setTransitions(false);

// Recording goes to memory and is handed out as text.
const recordStart = s.camera;
assert.equal(s.startRecording(), 0);
drag(s, 1, Mod.Ctrl, [320, 240], [330, 250], 2);
s.wheel(320, 240, 1, 0);
const text = s.stopRecording();
assert.ok(text.startsWith('vantor-record 1\n'), text.slice(0, 40));
assert.match(text, /IVantor4\.ZoomToPixel 320 240 /);
assert.match(text, /\.Pan /);

// The record plays on another session from the same start to the same camera;
// a bad record is refused at its line with nothing called.
other.camera = recordStart;
assert.equal(other.replay('vantor-record 1\n0 IVantor4.Orbit 1 2\nnot a call\n').slice(0, 7), 'line 3:');
assert.ok(sameCamera(other.camera, recordStart), 'a refused record changes nothing');
assert.equal(other.replay(text), null);
assert.ok(!sameCamera(s.camera, recordStart), 'the recorded input moved the camera');
assert.ok(sameCamera(other.camera, s.camera), 'the replay ends at the recorded camera');

// The help text is the kit's input table.
assert.match(s.helpText(), /orbit/i);

// Everything the component and the host handed out is released.
s.dispose();
other.dispose();
assert.equal(vantor.liveHostObjects(), 0, 'host objects alive after dispose');
assert.ok(vantor.canUnload(), 'the component still holds an object');

// Size: the module compressed as a server would send it.
const wasm = fs.readFileSync(path.join(buildDir, 'vantor.wasm'));
const gz = zlib.gzipSync(wasm, { level: 9 }).length;
assert.ok(gz <= 300 * 1024, `vantor.wasm is ${gz} bytes gzip-compressed`);
console.log(`vantor.wasm ${wasm.length} bytes, ${gz} gzip-compressed; picks ${log.picks}; seek frames ${frames.length}`);
