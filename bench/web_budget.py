#!/usr/bin/env python3
"""The web player's budgets, measured in headless Chromium: the folder's size (raw and
gzip -9), the time from navigation to the first frame shown, the CPU share of all the
browser's processes while the show plays in real time, how far the page's clock drifted
from the wall clock and how often the sound ran dry; optionally screenshots of the page.
  bench/web_budget.py WEB_DIR [--seconds N] [--size WxH] [--screenshots PREFIX]"""
import argparse
import base64
import gzip
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from chromium import Chromium, StaticServer, find_chromium  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def tree_cpu_s(root_pid):
    """User + system CPU seconds of a process and all its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            fields = open("/proc/%s/stat" % entry).read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append((int(entry), fields))
    total, stack = 0, [root_pid]
    try:
        fields = open("/proc/%d/stat" % root_pid).read().rsplit(")", 1)[1].split()
        total += int(fields[11]) + int(fields[12])
    except OSError:
        pass
    while stack:
        for pid, fields in children.get(stack.pop(), []):
            total += int(fields[11]) + int(fields[12])
            stack.append(pid)
    return total / CLOCK_TICKS


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("web")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--screenshots", help="PNG file prefix for screenshots of the page")
    parser.add_argument("--size", default="1280x800", help="the page's viewport, WxH")
    options = parser.parse_args()

    files = sorted(f for f in os.listdir(options.web) if os.path.isfile(os.path.join(options.web, f)))
    raw = sum(os.path.getsize(os.path.join(options.web, f)) for f in files)
    packed = sum(len(gzip.compress(open(os.path.join(options.web, f), "rb").read(), 9)) for f in files)
    wasm = os.path.getsize(os.path.join(options.web, "quirn.wasm"))
    print("folder: %d files, %.2f MB raw, %.2f MB gzip -9 (quirn.wasm %.0f KB raw)" %
          (len(files), raw / 1e6, packed / 1e6, wasm / 1e3))

    server = StaticServer(options.web)
    width, height = (int(v) for v in options.size.split("x"))
    browser = Chromium(find_chromium(), ["--autoplay-policy=no-user-gesture-required",
                                         "--window-size=%d,%d" % (width, height)])
    try:
        browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                     deviceScaleFactor=1, mobile=False)
        browser.navigate(server.url + "index.html")
        browser.wait_for("window.quirn && window.quirn.loadMs !== undefined", 30)
        # Start as soon as it can, as a click would.
        browser.evaluate("document.getElementById('start').click()")
        browser.wait_for("window.quirn.player.firstFrameMs !== null", 30)
        first_ms = browser.evaluate("window.quirn.player.firstFrameMs")
        load_ms = browser.evaluate("window.quirn.loadMs")
        print("load (fetch + compile) %.0f ms; navigation to first frame %.0f ms" % (load_ms, first_ms))
        if options.screenshots:
            time.sleep(2)
            shot(browser, options.screenshots + "start.png")
        probe = ("(() => { const p = window.quirn.player; const r = p.sound && p.sound.report;"
                 " return { now: p.NowPs(), wall: performance.now(), underruns: r ? r.underruns : -1,"
                 " drawn: p.stats.framesDrawn, steps: p.stats.steps, stepMs: p.stats.stepMs,"
                 " sound: !!p.sound, rate: p.sound ? p.sound.context.sampleRate : 0 }; })()")
        before = browser.evaluate(probe)
        cpu0, wall0 = tree_cpu_s(browser.process.pid), time.monotonic()
        time.sleep(options.seconds)
        cpu1, wall1 = tree_cpu_s(browser.process.pid), time.monotonic()
        after = browser.evaluate(probe)
        wall_s = wall1 - wall0
        virtual_s = (after["now"] - before["now"]) / 1e12
        page_wall_s = (after["wall"] - before["wall"]) / 1e3
        print("played %.2f s of the show in %.2f s of the page's wall clock (drift %+.1f ms); "
              "sound %s at %d Hz, %d underruns" %
              (virtual_s, page_wall_s, (virtual_s - page_wall_s) * 1e3,
               "on" if after["sound"] else "off", after["rate"], after["underruns"] - max(0, before["underruns"])))
        print("frames drawn %d (%.1f per s); machine steps %d taking %.1f ms (%.1f %% of the wall time)" %
              (after["drawn"] - before["drawn"], (after["drawn"] - before["drawn"]) / wall_s,
               after["steps"] - before["steps"], after["stepMs"] - before["stepMs"],
               (after["stepMs"] - before["stepMs"]) / (wall_s * 10)))
        print("CPU, all Chromium processes: %.2f s in %.2f s = %.1f %% of one core" %
              (cpu1 - cpu0, wall_s, 100 * (cpu1 - cpu0) / wall_s))
        if options.screenshots:
            shot(browser, options.screenshots + "playing.png")
            browser.evaluate("window.quirn.player.SeekTo(9)")
            browser.wait_for("!window.quirn.player.seeking", 30)
            time.sleep(3)
            shot(browser, options.screenshots + "seek-part9.png")
            browser.evaluate("window.quirn.player.SetPaused(true)")
            time.sleep(0.5)
            shot(browser, options.screenshots + "paused.png")
        errors = browser.console_errors()
        if errors:
            print("page errors: %s" % "; ".join(errors))
    finally:
        browser.close()
        server.close()


def shot(browser, path):
    data = base64.b64decode(browser.call("Page.captureScreenshot", format="png")["data"])
    partial = path + ".partial"
    with open(partial, "wb") as out:
        out.write(data)
    os.replace(partial, path)
    print("screenshot %s" % path)


if __name__ == "__main__":
    main()
