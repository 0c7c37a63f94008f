#!/usr/bin/env python3
"""Run by PageTest: opens the tour's index.html from a file:// URL in headless
Chromium, driven over its DevTools pipe (--remote-debugging-pipe: commands on
fd 3, answers on fd 4), and reports what a person would see on stdout, one
"name value" line each ("seen SECONDS STATE FRAME" for every change while it plays).

It clicks a contact-sheet cell and a step's Play button with real mouse events,
watches the step's frames until it stops, then presses the left arrow key.

    page_in_chromium.py CHROMIUM PAGE STEP PROFILE_DIR
"""
import fcntl
import json
import os
import subprocess
import sys
import time


class Browser:
    def __init__(self, chromium, profile, extra_args=()):
        # Pipe ends above the standard descriptors, so that 3 and 4 are free to place.
        to_r, to_w = os.pipe()
        from_r, from_w = os.pipe()
        to_r, to_w, from_r, from_w = (fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10) for fd in (to_r, to_w, from_r, from_w))
        args = [chromium, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                "--remote-debugging-pipe", "--window-size=1000,800", *extra_args, "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to run as root with its sandbox

        def child():
            os.dup2(to_r, 3)
            os.dup2(from_w, 4)

        self.log = open(os.path.join(profile, "chromium.log"), "wb")
        self.proc = subprocess.Popen(args, preexec_fn=child, stdin=subprocess.DEVNULL, stdout=self.log,
                                     stderr=subprocess.STDOUT, close_fds=False)
        self.out = os.fdopen(to_w, "wb")
        self.inp = os.fdopen(from_r, "rb")
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.session = None

    def send(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        self.out.write(json.dumps(message).encode() + b"\0")
        self.out.flush()
        while True:
            reply = self.receive()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(method + ": " + json.dumps(reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def receive(self):
        while b"\0" not in self.buffer:
            chunk = self.inp.read1(65536)
            if not chunk:
                raise RuntimeError("Chromium closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def wait_event(self, method, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            for i, e in enumerate(self.events):
                if e.get("method") == method:
                    del self.events[i]
                    return e
            self.events.append(self.receive())
        raise RuntimeError("no " + method)

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError("script error: " + json.dumps(result["exceptionDetails"]))
        return result["result"].get("value")

    def click(self, selector):
        x, y = self.evaluate("(() => { const e = document.querySelector(%s); e.scrollIntoView({block: 'center'});"
                             " const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()"
                             % json.dumps(selector))
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def key(self, name, code):
        for kind in ("keyDown", "keyUp"):
            self.send("Input.dispatchKeyEvent", {"type": kind, "key": name, "code": name,
                                                 "windowsVirtualKeyCode": code, "nativeVirtualKeyCode": code})

    def close(self):
        try:
            self.send("Browser.close", session=False)
        except Exception:
            pass
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


def main():
    chromium, page, step, profile = sys.argv[1:5]
    report = {}
    browser = Browser(chromium, profile)
    try:
        target = browser.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        browser.session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True},
                                       session=False)["sessionId"]
        browser.send("Page.enable")
        browser.send("Page.navigate", {"url": "file://" + os.path.abspath(page)})
        browser.wait_event("Page.loadEventFired", 20)
        section = "document.getElementById(%s)" % json.dumps(step)
        report["first"] = browser.evaluate(section + ".dataset.first")
        report["last"] = browser.evaluate(section + ".dataset.last")
        report["state_before"] = browser.evaluate(section + ".dataset.state")

        # The contact sheet's cell of the step leads to it.
        browser.click('.sheet a[href="#%s"]' % step)
        time.sleep(0.2)
        report["hash_after_sheet_click"] = browser.evaluate("location.hash")

        # Play, and watch the frames until the step stops (or 15 s pass).
        browser.click("#%s button.play" % step)
        started = time.time()
        seen = []
        while time.time() - started < 15:
            state, frame, src = browser.evaluate(
                "[%s.dataset.state, +%s.dataset.frame, %s.querySelector('img.frame').getAttribute('src')]"
                % (section, section, section))
            if not seen or seen[-1]["frame"] != frame or seen[-1]["state"] != state:
                seen.append({"t": round(time.time() - started, 3), "state": state, "frame": frame, "src": src})
            if state == "stopped":
                break
            time.sleep(0.02)
        report["seen"] = seen
        report["play_seconds"] = round(time.time() - started, 3)
        time.sleep(0.4)
        report["frame_after_stop"] = browser.evaluate("+%s.dataset.frame" % section)
        report["state_after_stop"] = browser.evaluate("%s.dataset.state" % section)

        # The left arrow steps back one frame.
        browser.key("ArrowLeft", 37)
        time.sleep(0.1)
        report["frame_after_left"] = browser.evaluate("+%s.dataset.frame" % section)
        report["state_after_left"] = browser.evaluate("%s.dataset.state" % section)
        report["button_after_left"] = browser.evaluate("%s.querySelector('button.play').textContent" % section)
    except Exception as e:
        report["error"] = str(e)
    finally:
        browser.close()
    for name, value in report.items():
        if name == "seen":
            for s in value:
                print("seen %.3f %s %d %s" % (s["t"], s["state"], s["frame"], s["src"]))
        else:
            print("%s %s" % (name, value))


if __name__ == "__main__":
    main()
