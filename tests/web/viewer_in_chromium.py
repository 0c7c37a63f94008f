#!/usr/bin/env python3
"""The web page in headless Chromium, driven over its DevTools pipe with real
input events (Input.dispatchMouseEvent, Input.dispatchTouchEvent): the page is
served from 127.0.0.1 on a free port, each check reads the camera back from
the page. Exits non-zero with the failed check on stderr.

    viewer_in_chromium.py CHROMIUM SITE_DIR PROFILE_DIR [VANTOR_DEMO]

With VANTOR_DEMO, a session recorded in the page is replayed by the native
"vantor-demo replay" on the same scene and window size: both end at the same
camera (within 1e-4 of the scene's size); the native replay's own record,
played in the page, ends there too.
"""
import functools
import http.server
import json
import math
import os
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo"))
from page_in_chromium import Browser  # noqa: E402

W, H = 800, 600  # the view; the status line takes 28 pixels below it


class Page:
    def __init__(self, browser):
        self.b = browser

    def js(self, expression):
        result = self.b.send("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True})
        if "exceptionDetails" in result:
            raise RuntimeError("script error: " + json.dumps(result["exceptionDetails"])[:2000])
        return result["result"].get("value")

    def camera(self):
        return self.js("vantorPage.controls.session.camera")

    def mouse(self, kind, x, y, button="left", buttons=1, clicks=1, **extra):
        params = {"type": kind, "x": x, "y": y, "button": button, "buttons": buttons, "clickCount": clicks}
        params.update(extra)
        self.b.send("Input.dispatchMouseEvent", params)

    def drag(self, start, end, steps=8):
        self.mouse("mouseMoved", *start, button="none", buttons=0)
        self.mouse("mousePressed", *start)
        for i in range(1, steps + 1):
            self.mouse("mouseMoved", start[0] + (end[0] - start[0]) * i / steps, start[1] + (end[1] - start[1]) * i / steps)
        self.mouse("mouseReleased", *end, buttons=0)

    def touch(self, kind, points):
        self.b.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [
            {"x": x, "y": y, "id": i, "radiusX": 1, "radiusY": 1, "force": 1} for i, (x, y) in enumerate(points)]})

    def settle(self, seconds=10):
        """Waits until the view stops moving by itself."""
        deadline = time.time() + seconds
        while self.js("vantorPage.controls.animating"):
            if time.time() > deadline:
                raise RuntimeError("the view keeps moving")
            time.sleep(0.05)


def check(condition, what):
    if not condition:
        raise AssertionError(what)
    print("ok", what.split(":")[0])


def sub(a, b):
    return [x - y for x, y in zip(a, b)]


def norm(a):
    n = math.sqrt(sum(x * x for x in a))
    return [x / n for x in a]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def right_vector(c):
    return norm(cross(sub(c["target"], c["eye"]), c["up"]))


PROJECT = """((p) => { const v = new vantorPage.THREE.Vector3(...p).project(vantorPage.camera);
  return [(v.x + 1) / 2 * %d, (1 - v.y) / 2 * %d]; })""" % (W, H)


def box_gltf(centre, half):
    """A box as glTF with its buffer embedded (positions and indices)."""
    import base64
    import struct
    cx, cy, cz = centre
    corners = [(cx + sx * half, cy + sy * half, cz + sz * half) for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]
    faces = [(0, 1, 3), (0, 3, 2), (4, 6, 7), (4, 7, 5), (0, 4, 5), (0, 5, 1), (2, 3, 7), (2, 7, 6), (0, 2, 6),
             (0, 6, 4), (1, 5, 7), (1, 7, 3)]
    pos = b"".join(struct.pack("<3f", *c) for c in corners)
    idx = b"".join(struct.pack("<3H", *f) for f in faces)
    data = pos + idx
    gltf = {
        "asset": {"version": "2.0"},
        "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
        "buffers": [{"byteLength": len(data),
                     "uri": "data:application/octet-stream;base64," + base64.b64encode(data).decode()}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": len(pos)},
                        {"buffer": 0, "byteOffset": len(pos), "byteLength": len(idx)}],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": 8, "type": "VEC3",
             "min": [c - half for c in centre], "max": [c + half for c in centre]},
            {"bufferView": 1, "componentType": 5123, "count": 36, "type": "SCALAR"}],
    }
    return json.dumps(gltf), corners


def run(page, profile):
    b = page.b
    deadline = time.time() + 30
    while not page.js("!!window.vantorPage"):
        if time.time() > deadline:
            raise RuntimeError("the page did not start")
        time.sleep(0.1)
    page.js("vantorPage.ready")
    page.js("vantorPage.controls.setInertia(false)")  # inertia would move the view on after each drag
    check(page.js("vantorPage.controls.session.camera.width") == W, "the view is %d pixels wide" % W)

    # A mouse drag orbits as a turntable: the eye moves, the horizon stays level.
    before = page.camera()
    page.drag((400, 300), (470, 330))
    after = page.camera()
    moved = math.dist(before["eye"], after["eye"])
    check(moved > 1, "drag moved the eye: %g" % moved)
    check(abs(right_vector(after)[1]) < 1e-5, "horizon level: right %s" % right_vector(after))

    # The wheel zooms toward the pointer: the surface point under it stays under it.
    x, y = 380, 320
    hit = page.js("vantorPage.controls.pick(vantorPage.controls.session.camera, %d, %d)" % (x, y))
    check(hit is not None, "the village is under the pointer")
    d0 = math.dist(page.camera()["eye"], hit["point"])
    page.mouse("mouseWheel", x, y, button="none", buttons=0, deltaX=0, deltaY=-100)
    seen = page.js(PROJECT + "(%s)" % json.dumps(hit["point"]))
    d1 = math.dist(page.camera()["eye"], hit["point"])
    check(d1 < d0, "the wheel zoomed in: %g -> %g" % (d0, d1))
    check(math.dist(seen, (x + 0.5, y + 0.5)) <= 1, "the point under the pointer stays within a pixel: %s" % seen)
    again = page.js("vantorPage.controls.pick(vantorPage.controls.session.camera, %d, %d)" % (x, y))
    pixel = d1 * 2 * math.tan(math.radians(22.5)) / H  # one pixel's size at that distance
    check(again is not None and math.dist(again["point"], hit["point"]) <= 2 * pixel * d1 / max(1e-9, abs(
        sum(a * n for a, n in zip(norm(sub(hit["point"], page.camera()["eye"])), hit["normal"])))) + pixel,
        "a pick after the zoom finds the same point: %s vs %s" % (again, hit["point"]))

    # A bookmark taken with the box's button and gone back to gives the camera bit for bit.
    b.click("#take")
    mark = page.js("document.getElementById('bookmark').value")
    marked = page.camera()
    page.drag((300, 300), (200, 340))
    check(page.camera()["eye"] != marked["eye"], "the view moved away from the bookmark")
    b.click("#go")
    page.settle()
    back = page.camera()
    check(back["eye"] == marked["eye"] and back["target"] == marked["target"],
          "bookmark restored bit for bit: %s vs %s" % (back, marked))
    check(page.js("vantorPage.controls.getBookmark()") == mark, "the same bookmark text again")

    # A double click seeks with a transition that moves frame by frame; the end
    # pose is that of the same seek without a transition.
    start = page.js("vantorPage.controls.getBookmark()")
    # Two seconds: software rendering of the village draws about ten frames a second.
    page.js("vantorPage.controls.setTransitions(true, 2)")
    page.js("""window.seekFrames = []; window.seekWatch = true; (function watch() {
        seekFrames.push(vantorPage.controls.session.camera.eye.join(','));
        if (seekWatch) requestAnimationFrame(watch); })()""")
    sx, sy = 420, 330
    page.mouse("mousePressed", sx, sy, clicks=1)
    page.mouse("mouseReleased", sx, sy, buttons=0, clicks=1)
    page.mouse("mousePressed", sx, sy, clicks=2)
    page.mouse("mouseReleased", sx, sy, buttons=0, clicks=2)
    time.sleep(0.1)
    page.settle()
    time.sleep(0.2)
    frames = page.js("seekWatch = false, seekFrames")
    end = page.camera()
    distinct = len(set(frames))
    check(frames[0] != frames[-1], "the double click sought")
    check(distinct >= 5, "the seek moved over several frames: %d distinct of %d" % (distinct, len(frames)))
    page.js("vantorPage.controls.setTransitions(false); vantorPage.controls.goToBookmark(%s, false)" % json.dumps(start))
    page.js("vantorPage.controls.session.seek(%d, %d, 0.5, false)" % (sx, sy))
    direct = page.camera()
    page.js("vantorPage.controls.setTransitions(true, 0.5)")
    check(end["eye"] == direct["eye"] and end["target"] == direct["target"],
          "the transition ends at the seek's pose exactly: %s vs %s" % (end, direct))

    # Touch: a pinch apart zooms in toward the fingers, two fingers moved together pan.
    b.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    c0 = page.camera()
    under = page.js("vantorPage.controls.pick(vantorPage.controls.session.camera, 400, 300)")
    check(under is not None, "the village is under the fingers")
    page.touch("touchStart", [(350, 300), (450, 300)])
    for i in range(1, 9):
        page.touch("touchMove", [(350 - 8 * i, 300), (450 + 8 * i, 300)])
    page.touch("touchEnd", [])
    page.settle()
    c1 = page.camera()
    ratio = math.dist(c0["eye"], under["point"]) / math.dist(c1["eye"], under["point"])
    check(ratio > 1.8, "the pinch zoomed in toward the fingers (spread 100 to 228 pixels): by %g" % ratio)
    seen = page.js(PROJECT + "(%s)" % json.dumps(under["point"]))
    check(math.dist(seen, (400.5, 300.5)) < 2, "the point between the fingers stays there: %s" % seen)
    gaze0 = norm(sub(c0["target"], c0["eye"]))
    gaze1 = norm(sub(c1["target"], c1["eye"]))
    check(math.dist(gaze0, gaze1) < 1e-3, "a pinch does not turn the view")
    fingers = [[350 - 64, 300], [450 + 64, 300]]
    hit_mid = page.js("vantorPage.controls.pick(vantorPage.controls.session.camera, 400, 300)")
    page.touch("touchStart", fingers)
    for i in range(1, 9):
        page.touch("touchMove", [(fx, fy + 6 * i) for fx, fy in fingers])
    page.touch("touchEnd", [])
    page.settle()
    c2 = page.camera()
    check(math.dist(norm(sub(c2["target"], c2["eye"])), gaze1) < 1e-3, "two fingers pan without turning")
    check(hit_mid is not None, "the village is between the fingers")
    seen = page.js(PROJECT + "(%s)" % json.dumps(hit_mid["point"]))
    check(abs(seen[0] - 400.5) < 3 and abs(seen[1] - (300.5 + 48)) < 3,
          "the point under the fingers follows them: %s" % seen)
    b.send("Emulation.setTouchEmulationEnabled", {"enabled": False})

    # A glTF file dropped on the page opens and is framed whole.
    text, corners = box_gltf((500.0, 20.0, -300.0), 5.0)
    path = os.path.join(profile, "box.gltf")
    with open(path, "w") as f:
        f.write(text)
    # The drop as the page receives it: a DataTransfer holding the file (the
    # DevTools drag events do not carry files in headless mode).
    page.js("""(() => { const dt = new DataTransfer();
        dt.items.add(new File([%s], 'box.gltf', { type: 'model/gltf+json' }));
        for (const type of ['dragover', 'drop'])
          window.dispatchEvent(new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true })); })()"""
            % json.dumps(text))
    deadline = time.time() + 10
    while "box.gltf" not in page.js("document.getElementById('status').textContent") and time.time() < deadline:
        time.sleep(0.1)
    page.settle()
    time.sleep(0.3)
    status = page.js("document.getElementById('status').textContent")
    check("box.gltf" in status, "the dropped file is open: %s" % status)
    pts = [page.js(PROJECT + "(%s)" % json.dumps(c)) for c in corners]
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    check(min(xs) >= 0 and max(xs) <= W and min(ys) >= 0 and max(ys) <= H, "the box is framed whole: %s" % pts)
    check(max(ys) - min(ys) > 0.3 * H, "the box fills the view: %s" % pts)


# vantor-demo's start view of the built-in scene.
START = "vantorPage.controls.setCamera({ eye: [170, 75, 215], target: [0, 4, 0], up: [0, 1, 0], fov: 45 })"


def replay_parity(page, profile, demo):
    """Records a drag, a wheel notch and a seek in the page at the native
    replay's window size and start view, replays the log natively, and
    compares the two end cameras; then plays the native replay's own record
    in the page and compares again."""
    b = page.b
    rw, rh = 960, 600
    b.send("Emulation.setDeviceMetricsOverride", {"width": rw, "height": rh + 28, "deviceScaleFactor": 1, "mobile": False})
    deadline = time.time() + 10
    while page.js("vantorPage.controls.session.camera.width") != rw:
        if time.time() > deadline:
            raise RuntimeError("the view did not take the replay's size")
        time.sleep(0.1)
    page.js("vantorPage.loadUrl('village.glb', 'village.glb')")
    page.settle()
    page.js("vantorPage.controls.setTransitions(true, 0.5)")
    page.js(START)
    check(page.js("vantorPage.controls.startRecording()") == 0, "recording starts")
    page.drag((480, 300), (540, 320))
    page.mouse("mouseWheel", 500, 330, button="none", buttons=0, deltaX=0, deltaY=-100)
    for clicks in (1, 2):
        page.mouse("mousePressed", 470, 310, clicks=clicks)
        page.mouse("mouseReleased", 470, 310, buttons=0, clicks=clicks)
    time.sleep(0.1)
    page.settle()
    log = page.js("vantorPage.controls.stopRecording()")
    check(log.startswith("vantor-record 1") and ".Seek " in log, "the page's record holds the seek: %s" % log[:200])
    web = page.camera()
    path = os.path.join(profile, "page.log")
    with open(path, "w") as f:
        f.write(log)
    native_log = os.path.join(profile, "native.log")
    out = subprocess.run([demo, "replay", path, "--size", "%dx%d" % (rw, rh), "--print-camera", "--record", native_log],
                         capture_output=True, text=True, timeout=120)
    check(out.returncode == 0, "the native replay plays the page's record: %s" % (out.stderr or out.stdout))
    line = next(l for l in out.stdout.splitlines() if l.startswith("camera end"))
    words = line.split()
    eye = [float(v) for v in words[words.index("eye") + 1:][:3]]
    target = [float(v) for v in words[words.index("target") + 1:][:3]]
    box = page.js("vantorPage.controls.bounds()")
    size = math.dist(box["min"], box["max"])
    check(math.dist(eye, web["eye"]) <= 1e-4 * size and math.dist(target, web["target"]) <= 1e-4 * size,
          "the native replay ends at the page's camera: %s vs %s (scene size %g)" % (line, web, size))

    # The reverse: the native record of that replay, played in the page from the
    # same start view, ends at the native camera.
    with open(native_log) as f:
        native = f.read()
    check(native.startswith("vantor-record 1") and ".Seek " in native, "the native record holds the seek: %s" % native[:200])
    page.js(START)
    played = page.js("vantorPage.controls.session.replay(%s)" % json.dumps(native))
    check(played is None, "the page plays the native record: %s" % played)
    page.settle()
    back = page.camera()
    check(math.dist(eye, back["eye"]) <= 1e-4 * size and math.dist(target, back["target"]) <= 1e-4 * size,
          "the page's replay of the native record ends at the native camera: %s vs %s (scene size %g)" % (line, back, size))
    check(page.js("vantorPage.controls.session.replay('vantor-record 1\\nnot a call\\n')").startswith("line 2:"),
          "a bad record is refused with its line")


def main():
    chromium, site, profile = sys.argv[1:4]
    demo = sys.argv[4] if len(sys.argv) > 4 else None
    shutil.rmtree(profile, ignore_errors=True)
    os.makedirs(profile)
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    browser = Browser(chromium, profile, ("--use-angle=swiftshader", "--enable-unsafe-swiftshader"))
    try:
        target = browser.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        browser.session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True},
                                       session=False)["sessionId"]
        browser.send("Page.enable")
        browser.send("Emulation.setDeviceMetricsOverride", {"width": W, "height": H + 28, "deviceScaleFactor": 1,
                                                             "mobile": False})
        browser.send("Page.navigate", {"url": url})
        browser.wait_event("Page.loadEventFired", 30)
        run(Page(browser), profile)
        if demo:
            replay_parity(Page(browser), profile, demo)
    except Exception as e:
        print("FAILED:", e, file=sys.stderr)
        try:
            print(Page(browser).js("document.getElementById('status').textContent"), file=sys.stderr)
        except Exception:
            pass
        return 1
    finally:
        browser.close()
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
