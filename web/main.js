// The page: the built-in village as glTF, any glTF or GLB opened or dropped,
// Vantor's controls on a three.js camera, the status line, the help (H, F1)
// and a bookmark box. window.vantorPage gives the pieces to tests.
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { VantorControls } from './vantor-controls.js';

const kHostSaveBookmark = 9, kHostLoadBookmark = 10, kHostHelp = 13, kHostEscape = 14;

const view = document.getElementById('view');
const status = document.getElementById('status');
const help = document.getElementById('help');
const bookmarkBox = document.getElementById('bookmark');

const renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
renderer.setPixelRatio(window.devicePixelRatio || 1);
view.appendChild(renderer.domElement);
const size = () => [Math.max(1, view.clientWidth), Math.max(1, view.clientHeight)];
renderer.setSize(...size(), true);

const scene = new THREE.Scene();
scene.background = new THREE.Color(0x9bb7d4);
const lights = new THREE.Group();
lights.add(new THREE.HemisphereLight(0xffffff, 0x404040, 2.0));
const sun = new THREE.DirectionalLight(0xffffff, 1.5);
sun.position.set(0.4, 1, 0.3);
lights.add(sun);
scene.add(lights);
const model = new THREE.Group();
scene.add(model);

const camera = new THREE.PerspectiveCamera(45, 1, 0.05, 100000);
camera.position.set(0, 50, 150);

const loader = new GLTFLoader();
let modelName = '';

function setNearFar() {
  const box = new THREE.Box3().setFromObject(model, true);
  if (box.isEmpty()) return;
  const r = box.getSize(new THREE.Vector3()).length() / 2;
  camera.near = Math.max(r / 5000, 1e-4);
  camera.far = r * 200;
  camera.updateProjectionMatrix();
}

// Replaces the model with a parsed glTF and frames it whole.
function showGltf(gltf, name) {
  model.clear();
  model.add(gltf.scene);
  modelName = name;
  controls.sceneChanged();
  setNearFar();
  controls.setTransitions(false);
  controls.viewAll();
  controls.setHome();
  controls.setTransitions(true, 0.5);
}

function loadBuffer(buffer, name) {
  return new Promise((resolve, reject) => {
    loader.parse(buffer, '', (gltf) => { showGltf(gltf, name); resolve(); }, reject);
  });
}

function loadUrl(url, name) {
  return new Promise((resolve, reject) => {
    loader.load(url, (gltf) => { showGltf(gltf, name); resolve(); }, undefined, reject);
  });
}

async function loadFile(file) {
  try {
    await loadBuffer(await file.arrayBuffer(), file.name);
  } catch (e) {
    status.textContent = `cannot open ${file.name}: ${e.message || e}`;
  }
}

await VantorControls.load();
const controls = new VantorControls(camera, renderer.domElement, scene);
help.textContent = 'Vantor\n\n' + controls.helpText() + '\n  drop a .gltf or .glb file on the page to open it';

controls.addEventListener('hostkey', (e) => {
  if (e.param === kHostHelp) help.style.display = help.style.display === 'block' ? 'none' : 'block';
  else if (e.param === kHostEscape) help.style.display = 'none';
  else if (e.param === kHostSaveBookmark) bookmarkBox.value = controls.getBookmark() || '';
  else if (e.param === kHostLoadBookmark) controls.goToBookmark(bookmarkBox.value.trim(), true);
});
document.getElementById('take').onclick = () => { bookmarkBox.value = controls.getBookmark() || ''; };
document.getElementById('go').onclick = () => {
  const hr = controls.goToBookmark(bookmarkBox.value.trim(), true);
  if (hr !== 0) status.textContent = 'not a bookmark';
};
document.getElementById('file').onchange = (e) => { if (e.target.files[0]) loadFile(e.target.files[0]); };
const drop = document.getElementById('drop');
window.addEventListener('dragover', (e) => { e.preventDefault(); drop.style.display = 'block'; });
window.addEventListener('dragleave', () => { drop.style.display = 'none'; });
window.addEventListener('drop', (e) => {
  e.preventDefault();
  drop.style.display = 'none';
  const file = e.dataTransfer.files[0];
  if (file) loadFile(file);
});

new ResizeObserver(() => {
  renderer.setSize(...size(), true);
  controls.resize();
}).observe(view);

let last = performance.now();
let fps = 0;
let frames = 0;
renderer.setAnimationLoop((now) => {
  const dt = Math.min(0.25, Math.max(0, (now - last) / 1000));
  last = now;
  controls.update(dt);
  renderer.render(scene, camera);
  fps = fps ? fps * 0.95 + (dt > 0 ? 0.05 / dt : 0) : 60;
  if (++frames % 10 === 0) {
    const p = camera.position, t = controls.target;
    status.textContent = `${modelName}  eye ${p.x.toFixed(2)} ${p.y.toFixed(2)} ${p.z.toFixed(2)}  ` +
      `target ${t.x.toFixed(2)} ${t.y.toFixed(2)} ${t.z.toFixed(2)}  ${fps.toFixed(0)} fps  H: help`;
  }
});

const params = new URLSearchParams(location.search);
const start = params.get('model') || 'village.glb';
window.vantorPage = { THREE, scene, camera, renderer, controls, loadBuffer, loadUrl, model,
  ready: loadUrl(start, start).catch((e) => { status.textContent = `cannot open ${start}: ${e.message || e}`; throw e; }) };
