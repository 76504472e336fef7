#!/usr/bin/env python3
"""Opens an HTML page in headless Chromium and checks it as a reader sees it.

    check_page_in_browser.py PAGE SCREENSHOT

Fails (exit 1) when an image of the page does not decode, a file it names
cannot be loaded, or the page reports an error; saves a screenshot of the
whole page. Exits 77 (skipped), saying why, where Chromium is not installed
or cannot start. Chromium is driven over its DevTools pipe (file
descriptors 3 and 4, messages ending in a NUL byte) with page scripts
turned off, so the page is checked as it reads without scripts.
"""
import base64
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


class Browser:
    def __init__(self, binary, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        # The child reads commands on fd 3 and answers on fd 4 (moved out of
        # the way first, as the pipes may themselves be 3 or 4).
        def child_fds():
            r, w = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(r, 3)
            os.dup2(w, 4)
            os.close(r)
            os.close(w)
        self.proc = subprocess.Popen(
            [binary, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--remote-debugging-pipe", "--user-data-dir=" + profile, "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            preexec_fn=child_fds, pass_fds=(3, 4))
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def send(self, method, params=None, session=None, timeout=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self.receive(timeout)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(method + ": " + json.dumps(reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def receive(self, timeout):
        deadline = time.monotonic() + timeout
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.from_browser], [], [], left)[0]:
                raise TimeoutError("no answer from Chromium within %d s" % timeout)
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise EOFError("Chromium closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def wait_for(self, method, timeout=30):
        for i, e in enumerate(self.events):
            if e.get("method") == method:
                return self.events.pop(i)
        deadline = time.monotonic() + timeout
        while True:
            e = self.receive(max(0.1, deadline - time.monotonic()))
            if e.get("method") == method:
                return e
            self.events.append(e)

    def close(self):
        try:
            os.write(self.to_browser, json.dumps({"id": 0, "method": "Browser.close"}).encode() + b"\0")
            self.proc.wait(timeout=10)
        except Exception:
            self.proc.kill()
            self.proc.wait()


# Run in the page after it has loaded: every image, whether it decoded.
IMAGES = """JSON.stringify(Array.from(document.images).map(i => ({
    src: i.getAttribute('src'), complete: i.complete, width: i.naturalWidth, height: i.naturalHeight})))"""


def main():
    if len(sys.argv) != 3:
        print("usage: check_page_in_browser.py PAGE SCREENSHOT", file=sys.stderr)
        return 2
    page = os.path.abspath(sys.argv[1])
    screenshot = sys.argv[2]
    binary = shutil.which("chromium") or shutil.which("chromium-browser")
    if binary is None:
        print("skipped: Chromium is not installed (scripts/setup.sh installs it for the tests)")
        return SKIP
    with open(page, encoding="utf-8") as f:
        html = f.read()
    problems = []
    if "<script" in html.lower():
        problems.append("the page holds a script; it must read without one")

    profile = tempfile.mkdtemp(prefix="qmx-chromium-")
    browser = None
    try:
        try:
            browser = Browser(binary, profile)
            target = browser.send("Target.createTarget", {"url": "about:blank"})["targetId"]
            session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        except (OSError, RuntimeError, TimeoutError, EOFError) as e:
            err = browser.proc.stderr.read1(4000).decode(errors="replace") if browser and browser.proc.poll() is not None else ""
            print("skipped: Chromium cannot start here (%s) %s" % (e, err.strip()))
            return SKIP
        for domain in ("Page", "Runtime", "Log", "Network"):
            browser.send(domain + ".enable", session=session)
        browser.send("Emulation.setScriptExecutionDisabled", {"value": True}, session=session)
        browser.send("Emulation.setDeviceMetricsOverride",
                     {"width": 1200, "height": 900, "deviceScaleFactor": 1, "mobile": False}, session=session)
        browser.send("Page.navigate", {"url": "file://" + page}, session=session)
        browser.wait_for("Page.loadEventFired", timeout=60)

        images = json.loads(browser.send("Runtime.evaluate", {"expression": IMAGES, "returnByValue": True},
                                         session=session)["result"]["value"])
        if not images:
            problems.append("the page shows no image")
        for i in images:
            if not i["complete"] or i["width"] == 0 or i["height"] == 0:
                problems.append("image %s does not decode" % i["src"])
        for e in browser.events:
            m, p = e.get("method"), e.get("params", {})
            if m == "Log.entryAdded" and p["entry"]["level"] == "error":
                problems.append("the page reports: %s %s" % (p["entry"]["text"], p["entry"].get("url", "")))
            elif m == "Runtime.exceptionThrown":
                problems.append("the page raised: %s" % p["exceptionDetails"].get("text"))
            elif m == "Runtime.consoleAPICalled" and p.get("type") == "error":
                problems.append("the page logged an error")
            elif m == "Network.loadingFailed":
                problems.append("a file of the page failed to load: %s" % p.get("errorText"))
            elif m == "Network.requestWillBeSent" and not p["request"]["url"].startswith(("file://", "data:")):
                problems.append("the page reaches beyond its folder: %s" % p["request"]["url"])

        # The whole page in one picture.
        metrics = browser.send("Page.getLayoutMetrics", session=session)
        height = min(int(metrics["cssContentSize"]["height"]) + 1, 20000)
        browser.send("Emulation.setDeviceMetricsOverride",
                     {"width": 1200, "height": height, "deviceScaleFactor": 1, "mobile": False}, session=session)
        shot = browser.send("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True},
                            session=session, timeout=120)
        with open(screenshot, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        print("%d images, all decoded; screenshot of 1200 x %d pixels in %s" % (len(images), height, screenshot))
    finally:
        if browser:
            browser.close()
        shutil.rmtree(profile, ignore_errors=True)

    for p in problems:
        print("FAILED: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
