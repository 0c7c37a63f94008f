// Vantor's WebAssembly module for a page or Node: loadVantor() gives a factory
// of sessions, each a bound Vantor object on its own camera whose host is the
// callbacks given (pick, bounds, redraw, overlay). Engine-neutral: the three.js
// controls (vantor-controls.js) are one user of it.
//
//   const vantor = await loadVantor();            // or loadVantor({ url: '.../vantor.js' })
//   const s = vantor.createSession({ width, height, pick, bounds, redraw, overlay });
//   s.camera = { eye, target, up, fov, height, ortho, width, height };
//   s.pointerDown(...); s.frame(dt); ...; s.dispose();
//
// Callbacks: pick(camera, x, y) -> { point: [x, y, z], normal: [x, y, z] } or null
// for integer pixel (x, y) seen by camera (the component's camera at the call,
// which may differ from the drawn one); bounds() -> { min, max } or null;
// redraw(interim, immediate); overlay(shapes) with shapes [{ kind, points, color, width }].

const kCameraFloats = 14;
const kOverlayKinds = ['crosshair', 'pivot', 'band'];
const kActions = ['none', 'orbit', 'pan', 'zoom', 'zoomBand', 'zoomToPointer', 'seek', 'seekAligned',
  'viewAll', 'goHome', 'setHome', 'toggleOrbitStyle', 'toggleInertia', 'toggleAutoRotate', 'alignView', 'level',
  'undoRoll', 'toggleCrosshair', 'togglePivot', 'toggleTransitions', 'recordView', 'previousView', 'nextView', 'host'];

// Key codes of the input table: letters lower-case ASCII, digits and punctuation by code.
export const Keys = { Escape: 27, Home: 0x100, PageUp: 0x101, PageDown: 0x102, ArrowLeft: 0x103, ArrowRight: 0x104,
  ArrowUp: 0x105, ArrowDown: 0x106, F1: 0x107 };
export const Mod = { Shift: 1, Ctrl: 2, Alt: 4 };

async function loadFactory(url) {
  if (typeof process !== 'undefined' && process.versions && process.versions.node && typeof window === 'undefined') {
    const { createRequire } = await import('node:module');
    const require = createRequire(import.meta.url);
    return require(url || new URL('../build/web/vantor.js', import.meta.url).pathname);
  }
  if (!globalThis.createVantorModule) {
    await new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = url || new URL('./vantor.js', import.meta.url).href;
      script.onload = resolve;
      script.onerror = () => reject(new Error('cannot load ' + script.src));
      document.head.appendChild(script);
    });
  }
  return globalThis.createVantorModule;
}

export async function loadVantor(options = {}) {
  const factory = await loadFactory(options.url);
  const M = await factory(options.wasmUrl ? { locateFile: () => options.wasmUrl } : {});
  M.vantorHosts = {};
  let nextId = 1;
  const f32 = (p, n) => new Float32Array(M.HEAPF32.buffer, p, n);
  const readCamera = (p) => {
    const a = f32(p, kCameraFloats);
    return { eye: [a[0], a[1], a[2]], target: [a[3], a[4], a[5]], up: [a[6], a[7], a[8]], fov: a[9], height: a[10],
      ortho: a[11] !== 0, width: a[12], pixelHeight: a[13] };
  };
  const camBuf = M._malloc(4 * kCameraFloats);
  const intBuf = M._malloc(4);

  class Session {
    constructor(host) {
      this.id = nextId++;
      this.host = host;
      M.vantorHosts[this.id] = {
        pick: (pCam, x, y, pHit) => {
          const hit = host.pick ? host.pick(readCamera(pCam), x, y) : null;
          if (!hit) return false;
          f32(pHit, 6).set([...hit.point, ...hit.normal]);
          return true;
        },
        bounds: (pMin, pMax) => {
          const b = host.bounds ? host.bounds() : null;
          if (!b) return false;
          f32(pMin, 3).set(b.min);
          f32(pMax, 3).set(b.max);
          return true;
        },
        redraw: (interim, immediate) => { if (host.redraw) host.redraw(!!interim, !!immediate); },
        overlay: (p, n) => {
          if (!host.overlay) return;
          const shapes = [];
          let o = p >> 2;
          const h = M.HEAPF32;
          for (let i = 0; i < n; ++i) {
            const nPoints = h[o + 1];
            const points = Array.from(h.subarray(o + 6, o + 6 + 2 * nPoints));
            shapes.push({ kind: kOverlayKinds[h[o]], points, color: [h[o + 2], h[o + 3], h[o + 4]], width: h[o + 5] });
            o += 6 + 2 * nPoints;
          }
          host.overlay(shapes);
        },
      };
      this.ptr = M._vantor_web_create(this.id, host.width | 0, host.height | 0);
      if (!this.ptr) {
        delete M.vantorHosts[this.id];
        throw new Error('Vantor: the object could not be made');
      }
    }
    get camera() {
      M._vantor_web_get_camera(this.ptr, camBuf);
      return readCamera(camBuf);
    }
    set camera(c) {
      const cur = this.camera;
      const v = { ...cur, ...c };
      f32(camBuf, kCameraFloats).set([...v.eye, ...v.target, ...v.up, v.fov, v.height, v.ortho ? 1 : 0, v.width,
        v.pixelHeight]);
      M._vantor_web_set_camera(this.ptr, camBuf);
    }
    resize(width, height) { this.camera = { width, pixelHeight: height }; }
    // Input: kind 'mouse' or 'touch'; button 0 none, 1 left, 2 middle, 3 right; mods Mod bits; time in seconds.
    pointerDown(id, kind, button, mods, x, y, time) {
      M._vantor_web_pointer_down(this.ptr, id, kind === 'touch' ? 1 : 0, button, mods, x, y, time);
    }
    pointerMove(id, x, y) { M._vantor_web_pointer_move(this.ptr, id, x, y); }
    pointerUp(id, x, y, time) { M._vantor_web_pointer_up(this.ptr, id, x, y, time); }
    pointerCancel(id) { M._vantor_web_pointer_cancel(this.ptr, id); }
    wheel(x, y, notches, mods) { M._vantor_web_wheel(this.ptr, x, y, notches, mods); }
    doubleClick(button, mods, x, y) { return M._vantor_web_double_click(this.ptr, button, mods, x, y); }
    // The key's row of the input table: null without one, else { action, param }; 'host' rows are the page's.
    key(code, mods) {
      const a = M._vantor_web_key(this.ptr, code, mods, intBuf);
      return a < 0 ? null : { action: kActions[a], param: M.HEAP32[intBuf >> 2] };
    }
    helpText() { return M.UTF8ToString(M._vantor_web_help(this.ptr)); }
    frame(seconds) { M._vantor_web_frame(this.ptr, seconds); }
    get animating() { return M._vantor_web_animating(this.ptr) !== 0; }
    viewAll() { return M._vantor_web_view_all(this.ptr); }
    seek(x, y, percent = 0.5, align = false) { return M._vantor_web_seek(this.ptr, x, y, percent, align ? 1 : 0); }
    orbit(fx, fy) { return M._vantor_web_orbit(this.ptr, fx, fy); }
    setTransitions(on, seconds = 0.5) { return M._vantor_web_set_transitions(this.ptr, on ? 1 : 0, seconds); }
    setOrbitStyle(turntable) { return M._vantor_web_set_orbit_style(this.ptr, turntable ? 1 : 0); }
    setInertia(on) { return M._vantor_web_set_inertia(this.ptr, on ? 1 : 0); }
    setAutoRotate(degreesPerSecond) { return M._vantor_web_set_auto_rotate(this.ptr, degreesPerSecond); }
    setPivotIndicator(on) { return M._vantor_web_set_pivot_indicator(this.ptr, on ? 1 : 0); }
    setGestureHistory(on) { return M._vantor_web_set_gesture_history(this.ptr, on ? 1 : 0); }
    setHome() { return M._vantor_web_set_home(this.ptr); }
    goHome() { return M._vantor_web_go_home(this.ptr); }
    recordView() { return M._vantor_web_record_view(this.ptr); }
    previousView() { return M._vantor_web_previous_view(this.ptr); }
    nextView() { return M._vantor_web_next_view(this.ptr); }
    bookmark() {
      const p = M._vantor_web_get_bookmark(this.ptr);
      return p ? M.UTF8ToString(p) : null;
    }
    goToBookmark(text, animate = false) { return this.withString(text, (p) => M._vantor_web_go_to_bookmark(this.ptr, p, animate ? 1 : 0)); }
    // Recording goes to a file of the module's memory; stopRecording hands its text out.
    startRecording() {
      this.recordPath = '/vantor-record-' + this.id + '.txt';
      return this.withString(this.recordPath, (p) => M._vantor_web_start_recording(this.ptr, p));
    }
    stopRecording() {
      const hr = M._vantor_web_stop_recording(this.ptr);
      if (hr !== 0 || !this.recordPath) return null;
      const text = M.FS.readFile(this.recordPath, { encoding: 'utf8' });
      M.FS.unlink(this.recordPath);
      this.recordPath = null;
      return text;
    }
    // Plays a record's text (the page's or a native host's) on this session:
    // null when it played, else why not ("line N: ...").
    replay(text) {
      const r = this.withString(text, (p) => M._vantor_web_replay(this.ptr, p));
      if (r === (0x8007000E | 0)) return 'out of memory';
      return r ? M.UTF8ToString(r) : null;
    }
    withString(s, f) {
      const n = M.lengthBytesUTF8(s) + 1;
      const p = M._malloc(n);
      if (!p) return 0x8007000E | 0;  // E_OUTOFMEMORY
      M.stringToUTF8(s, p, n);
      try { return f(p); } finally { M._free(p); }
    }
    dispose() {
      if (!this.ptr) return;
      M._vantor_web_destroy(this.ptr);
      this.ptr = 0;
      delete M.vantorHosts[this.id];
    }
  }

  return {
    module: M,
    createSession: (host) => new Session(host),
    // Host objects alive and whether the component holds no object: 0 and true once all is released.
    liveHostObjects: () => M._vantor_web_live_host_objects(),
    canUnload: () => M._vantor_web_can_unload() === 0,
  };
}
