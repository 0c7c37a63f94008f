// Cost per pointer-move event of Vantor's controls and of three's
// OrbitControls, on the same scene and camera, in one run: each gets a drag of
// synthetic pointer events on its own canvas (the same events, the same
// order), timed with performance.now(); nothing is drawn while timing, so only
// the controls' own work is measured. window.benchResult holds the figures.
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { VantorControls } from './vantor-controls.js';

const kMoves = 2000;
const kRounds = 5;

function view(id) {
  const renderer = new THREE.WebGLRenderer();
  document.getElementById(id).appendChild(renderer.domElement);
  renderer.setSize(640, 480, true);
  const camera = new THREE.PerspectiveCamera(45, 640 / 480, 0.5, 5000);
  camera.position.set(170, 75, 215);
  camera.lookAt(0, 4, 0);
  return { renderer, camera, el: renderer.domElement };
}

function pointer(el, type, x, y, buttons) {
  const r = el.getBoundingClientRect();
  el.dispatchEvent(new PointerEvent(type, { pointerId: 1, pointerType: 'mouse', isPrimary: true, button: 0, buttons,
    clientX: r.left + x, clientY: r.top + y, bubbles: true, cancelable: true }));
}

// Seconds per move event of a drag of kMoves moves in a small circle.
function drag(el, each) {
  pointer(el, 'pointerdown', 320, 240, 1);
  const t0 = performance.now();
  for (let i = 0; i < kMoves; ++i) {
    const a = (i / 50) * Math.PI * 2;
    pointer(el, 'pointermove', 320 + 40 * Math.cos(a), 240 + 30 * Math.sin(a), 1);
    if (each) each();
  }
  const t1 = performance.now();
  pointer(el, 'pointerup', 320, 240, 0);
  return (t1 - t0) / 1000 / kMoves;
}

const result = document.getElementById('result');
const scene = new THREE.Scene();
scene.add(new THREE.HemisphereLight(0xffffff, 0x404040, 2));
const gltf = await new GLTFLoader().loadAsync(new URLSearchParams(location.search).get('model') || 'village.glb');
scene.add(gltf.scene);

await VantorControls.load();
const a = view('a');
const b = view('b');
const vantor = new VantorControls(a.camera, a.el, scene, { target: new THREE.Vector3(0, 4, 0) });
vantor.setInertia(false);
const orbit = new OrbitControls(b.camera, b.el);
orbit.target.set(0, 4, 0);
orbit.enableDamping = false;
orbit.update();
// OrbitControls applies a move at its update(); the page loop calls it once a frame.
const orbitUpdate = () => orbit.update();

const startA = a.camera.position.clone(), startB = b.camera.position.clone();
const v = [], o = [];
for (let r = 0; r < kRounds; ++r) {
  v.push(drag(a.el));
  o.push(drag(b.el, orbitUpdate));
}
const median = (xs) => xs.slice().sort((p, q) => p - q)[xs.length >> 1];
const vm = median(v), om = median(o);
a.renderer.render(scene, a.camera);
b.renderer.render(scene, b.camera);
// Both drags must have turned their camera, or the figures measure nothing.
const moved = a.camera.position.distanceTo(startA) > 1e-3 && b.camera.position.distanceTo(startB) > 1e-3;
window.benchResult = { moved, vantorSeconds: vm, orbitSeconds: om, ratio: vm / om, moves: kMoves, rounds: kRounds,
  userAgent: navigator.userAgent };
result.textContent = `per pointer move (median of ${kRounds} drags of ${kMoves} moves):\n` +
  `  VantorControls  ${(vm * 1e6).toFixed(2)} us\n  OrbitControls   ${(om * 1e6).toFixed(2)} us\n` +
  `  ratio           ${(vm / om).toFixed(2)}`;
