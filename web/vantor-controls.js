// VantorControls: Vantor's navigation for a three.js camera. The component
// (WebAssembly, vantor-wasm.js) changes the camera; this module is its host:
// it reads and writes the three.js camera, picks with three's Raycaster
// (three-mesh-bvh's accelerated raycast on large meshes), takes the bounds
// from the scene, draws the crosshair, pivot and zoom band on a 2D canvas over
// the view, and forwards pointer, wheel, key and touch events through the
// host kit's input table.
//
//   await VantorControls.load();                     // once: the module
//   const controls = new VantorControls(camera, renderer.domElement, scene);
//   renderer.setAnimationLoop((t) => { controls.update(dt); renderer.render(scene, camera); });
//
// Events: 'change' (the camera moved: draw), 'hostkey' ({ param, key }: a key
// row the page handles: bookmarks, help, ...).
import * as THREE from 'three';
import { acceleratedRaycast, computeBoundsTree, disposeBoundsTree } from 'three-mesh-bvh';
import { loadVantor, Keys, Mod } from './vantor-wasm.js';

THREE.BufferGeometry.prototype.computeBoundsTree = computeBoundsTree;
THREE.BufferGeometry.prototype.disposeBoundsTree = disposeBoundsTree;
THREE.Mesh.prototype.raycast = acceleratedRaycast;

// Meshes with more triangles than this get a BVH before their first pick.
const kBvhTriangles = 2000;

let gVantor = null;

const kKeyNames = { Escape: Keys.Escape, Home: Keys.Home, PageUp: Keys.PageUp, PageDown: Keys.PageDown,
  ArrowLeft: Keys.ArrowLeft, ArrowRight: Keys.ArrowRight, ArrowUp: Keys.ArrowUp, ArrowDown: Keys.ArrowDown, F1: Keys.F1 };

function keyCode(e) {
  if (kKeyNames[e.key] !== undefined) return kKeyNames[e.key];
  if (e.key.length === 1) {
    const c = e.key.toLowerCase().charCodeAt(0);
    if (c > 32 && c < 127) return c;
  }
  return -1;
}

const mods = (e) => (e.shiftKey ? Mod.Shift : 0) | (e.ctrlKey || e.metaKey ? Mod.Ctrl : 0) | (e.altKey ? Mod.Alt : 0);

export class VantorControls extends THREE.EventDispatcher {
  // Loads the WebAssembly module (options: url of vantor.js) before the first controls.
  static async load(options = {}) {
    if (!gVantor) gVantor = await loadVantor(options);
    return gVantor;
  }
  static get module() { return gVantor; }

  constructor(camera, domElement, scene, options = {}) {
    super();
    if (!gVantor) throw new Error('VantorControls.load() first');
    this.camera = camera;
    this.domElement = domElement;
    this.scene = scene;
    this.raycaster = new THREE.Raycaster();
    this.raycaster.firstHitOnly = true;
    this.pickCamera = camera.clone();
    this.overlayShapes = [];
    this.needsRender = true;
    this.picks = 0;
    const { w, h } = this.viewSize();
    this.session = gVantor.createSession({
      width: w, height: h,
      pick: (cam, x, y) => this.pick(cam, x, y),
      bounds: () => this.bounds(),
      redraw: () => { this.needsRender = true; },
      overlay: (shapes) => { this.overlayShapes = shapes; this.drawOverlay(); },
    });
    const target = options.target || new THREE.Vector3();
    this.session.camera = this.fromThree(target);
    this.session.setOrbitStyle(options.trackball ? false : true);
    this.session.setTransitions(options.transitions !== false, options.transitionSeconds || 0.5);
    this.session.setGestureHistory(true);
    this.makeOverlay();
    this.listen();
    this.toThree();
  }

  viewSize() {
    return { w: Math.max(1, this.domElement.clientWidth | 0), h: Math.max(1, this.domElement.clientHeight | 0) };
  }

  // The Vantor camera from the three.js camera, looking at target.
  fromThree(target) {
    const c = this.camera;
    const { w, h } = this.viewSize();
    const ortho = !!c.isOrthographicCamera;
    return { eye: c.position.toArray(), target: target.toArray(), up: c.up.toArray(),
      fov: ortho ? 45 : c.fov, height: ortho ? (c.top - c.bottom) / c.zoom : 10, ortho, width: w, pixelHeight: h };
  }

  // Puts the Vantor camera on a three.js camera (the drawn one by default).
  toThree(v = this.session.camera, c = this.camera) {
    c.position.set(v.eye[0], v.eye[1], v.eye[2]);
    c.up.set(v.up[0], v.up[1], v.up[2]);
    c.lookAt(v.target[0], v.target[1], v.target[2]);
    const aspect = v.width / v.pixelHeight;
    if (c.isPerspectiveCamera) {
      c.fov = v.fov;
      c.aspect = aspect;
    } else if (c.isOrthographicCamera) {
      c.zoom = 1;
      c.top = v.height / 2;
      c.bottom = -v.height / 2;
      c.left = -aspect * v.height / 2;
      c.right = aspect * v.height / 2;
    }
    c.updateProjectionMatrix();
    c.updateMatrixWorld();
    this.target = new THREE.Vector3(...v.target);
  }

  sync() {
    this.toThree();
    this.needsRender = true;
    this.dispatchEvent({ type: 'change' });
  }

  // The surface under integer pixel (x, y) as cam sees it.
  pick(cam, x, y) {
    this.picks++;
    this.toThree(cam, this.pickCamera);
    const ndc = new THREE.Vector2(((x + 0.5) / cam.width) * 2 - 1, 1 - ((y + 0.5) / cam.pixelHeight) * 2);
    this.raycaster.setFromCamera(ndc, this.pickCamera);
    this.prepareMeshes();
    const hits = this.raycaster.intersectObject(this.scene, true);
    for (const hit of hits) {
      if (!hit.face || !hit.object.visible) continue;
      const n = hit.face.normal.clone().transformDirection(hit.object.matrixWorld);
      if (n.dot(this.raycaster.ray.direction) > 0) n.negate();
      return { point: hit.point.toArray(), normal: n.toArray() };
    }
    return null;
  }

  // A BVH for each large mesh, built once (call again after geometry changes: sceneChanged()).
  prepareMeshes() {
    if (this.prepared) return;
    this.scene.traverse((o) => {
      const g = o.isMesh && o.geometry;
      if (!g || g.boundsTree) return;
      const n = (g.index ? g.index.count : g.attributes.position.count) / 3;
      if (n > kBvhTriangles) g.computeBoundsTree();
    });
    this.prepared = true;
  }
  sceneChanged() { this.prepared = false; }

  bounds() {
    const box = new THREE.Box3().setFromObject(this.scene, true);
    return box.isEmpty() ? null : { min: box.min.toArray(), max: box.max.toArray() };
  }

  makeOverlay() {
    const canvas = document.createElement('canvas');
    canvas.className = 'vantor-overlay';
    Object.assign(canvas.style, { position: 'absolute', pointerEvents: 'none', left: '0px', top: '0px' });
    const parent = this.domElement.parentElement;
    if (parent && getComputedStyle(parent).position === 'static') parent.style.position = 'relative';
    if (parent) parent.appendChild(canvas);
    this.overlay = canvas;
    this.resize();
  }

  drawOverlay() {
    const canvas = this.overlay;
    if (!canvas) return;
    const g = canvas.getContext('2d');
    const r = window.devicePixelRatio || 1;
    g.setTransform(r, 0, 0, r, 0, 0);
    g.clearRect(0, 0, canvas.width, canvas.height);
    for (const s of this.overlayShapes) {
      g.strokeStyle = `rgb(${s.color.map((v) => Math.round(v * 255)).join(',')})`;
      g.lineWidth = s.width;
      if (s.kind === 'band') g.setLineDash([4, 3]);
      else g.setLineDash([]);
      g.beginPath();
      for (let i = 0; i < s.points.length; i += 2) {
        if (i === 0) g.moveTo(s.points[i], s.points[i + 1]);
        else g.lineTo(s.points[i], s.points[i + 1]);
      }
      g.stroke();
    }
  }

  // After the view's size changed.
  resize() {
    const { w, h } = this.viewSize();
    this.session.resize(w, h);
    if (this.overlay) {
      const r = window.devicePixelRatio || 1;
      this.overlay.width = Math.round(w * r);
      this.overlay.height = Math.round(h * r);
      this.overlay.style.width = w + 'px';
      this.overlay.style.height = h + 'px';
      this.overlay.style.left = this.domElement.offsetLeft + 'px';
      this.overlay.style.top = this.domElement.offsetTop + 'px';
      this.drawOverlay();
    }
    this.sync();
  }

  position(e) {
    const r = this.domElement.getBoundingClientRect();
    return [e.clientX - r.left, e.clientY - r.top];
  }

  listen() {
    const el = this.domElement;
    el.style.touchAction = 'none';
    if (el.tabIndex < 0) el.tabIndex = 0;
    const down = new Set();
    const on = (type, f, opts) => { el.addEventListener(type, f, opts); this.listeners.push([type, f, opts]); };
    this.listeners = [];
    on('pointerdown', (e) => {
      el.focus();
      el.setPointerCapture(e.pointerId);
      down.add(e.pointerId);
      const [x, y] = this.position(e);
      const button = e.pointerType === 'touch' ? 1 : [1, 2, 3][e.button] || 0;
      this.session.pointerDown(e.pointerId, e.pointerType === 'touch' ? 'touch' : 'mouse', button, mods(e), x, y, e.timeStamp / 1000);
      this.sync();
    });
    on('pointermove', (e) => {
      if (!down.has(e.pointerId)) return;
      const [x, y] = this.position(e);
      this.session.pointerMove(e.pointerId, x, y);
      this.sync();
    });
    const up = (e) => {
      if (!down.delete(e.pointerId)) return;
      const [x, y] = this.position(e);
      if (e.type === 'pointercancel') this.session.pointerCancel(e.pointerId);
      else this.session.pointerUp(e.pointerId, x, y, e.timeStamp / 1000);
      this.sync();
    };
    on('pointerup', up);
    on('pointercancel', up);
    on('dblclick', (e) => {
      const [x, y] = this.position(e);
      this.session.doubleClick([1, 2, 3][e.button] || 1, mods(e), x, y);
      this.sync();
    });
    on('wheel', (e) => {
      e.preventDefault();
      const [x, y] = this.position(e);
      const perNotch = e.deltaMode === 1 ? 3 : e.deltaMode === 2 ? 1 : 100;
      this.session.wheel(x, y, -e.deltaY / perNotch, mods(e));
      this.sync();
    }, { passive: false });
    on('contextmenu', (e) => e.preventDefault());
    on('keydown', (e) => {
      const code = keyCode(e);
      if (code < 0) return;
      const row = this.session.key(code, mods(e));
      if (!row) return;
      e.preventDefault();
      if (row.action === 'host') this.dispatchEvent({ type: 'hostkey', param: row.param, key: e.key });
      this.sync();
    });
  }

  // From the page's animation loop: seconds since the last frame. True while
  // the view moves by itself (a transition, inertia, auto-rotate).
  update(dt) {
    this.session.frame(dt);
    const moving = this.session.animating;
    if (moving || this.needsRender) this.sync();
    this.needsRender = false;
    return moving;
  }

  get animating() { return this.session.animating; }
  // Puts the view at a camera ({ eye, target, up, fov }, any of them), as a host would set its own.
  setCamera(v) { this.session.camera = v; this.sync(); }
  viewAll() { const hr = this.session.viewAll(); this.sync(); return hr; }
  goHome() { const hr = this.session.goHome(); this.sync(); return hr; }
  setHome() { return this.session.setHome(); }
  getBookmark() { return this.session.bookmark(); }
  goToBookmark(text, animate = true) { const hr = this.session.goToBookmark(text, animate); this.sync(); return hr; }
  recordView() { return this.session.recordView(); }
  previousView() { const hr = this.session.previousView(); this.sync(); return hr; }
  nextView() { const hr = this.session.nextView(); this.sync(); return hr; }
  setInertia(on) { return this.session.setInertia(on); }
  setAutoRotate(degreesPerSecond) { return this.session.setAutoRotate(degreesPerSecond); }
  setPivotIndicator(on) { return this.session.setPivotIndicator(on); }
  setTransitions(on, seconds = 0.5) { return this.session.setTransitions(on, seconds); }
  startRecording() { return this.session.startRecording(); }
  // Ends the recording and gives its text log.
  stopRecording() { return this.session.stopRecording(); }
  helpText() { return this.session.helpText(); }

  dispose() {
    for (const [type, f, opts] of this.listeners) this.domElement.removeEventListener(type, f, opts);
    this.listeners = [];
    if (this.overlay) this.overlay.remove();
    this.session.dispose();
  }
}
