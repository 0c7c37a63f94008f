#!/usr/bin/env python3
"""Opens the benchmark page (web/bench.html) in headless Chromium and prints
its figures: the cost per pointer move of Vantor's controls and of three's
OrbitControls, and their ratio, measured in one page run.

    bench_in_chromium.py CHROMIUM SITE_DIR PROFILE_DIR
"""
import functools
import http.server
import json
import os
import shutil
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo"))
from page_in_chromium import Browser  # noqa: E402


def main():
    chromium, site, profile = sys.argv[1:4]
    shutil.rmtree(profile, ignore_errors=True)
    os.makedirs(profile)

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    browser = Browser(chromium, profile, ("--use-angle=swiftshader", "--enable-unsafe-swiftshader"))
    try:
        target = browser.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        browser.session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True},
                                       session=False)["sessionId"]
        browser.send("Page.navigate", {"url": "http://127.0.0.1:%d/bench.html" % server.server_address[1]})
        deadline = time.time() + 300
        while True:
            r = browser.send("Runtime.evaluate", {"expression": "window.benchResult", "returnByValue": True})
            value = r["result"].get("value")
            if value:
                break
            if time.time() > deadline:
                print("the benchmark page did not finish", file=sys.stderr)
                return 1
            time.sleep(0.5)
        print(json.dumps(value))
        if not value["moved"]:
            print("a drag did not move its camera", file=sys.stderr)
            return 1
        print("VantorControls %.2f us, OrbitControls %.2f us per pointer move, ratio %.2f" % (
            value["vantorSeconds"] * 1e6, value["orbitSeconds"] * 1e6, value["ratio"]))
    finally:
        browser.close()
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
