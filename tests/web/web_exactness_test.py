#!/usr/bin/env python3
"""The web player against the native program: headless Chromium loads the page from a
local server and runs the show unpaced in the page; its frames at a few virtual times must
be the native `quirn --headless --frames DIR --at T` pictures pixel for pixel, the first
frame after a seek the native `--from` run's first frame, and the sound card's output the
native machine's samples (before any rate conversion), bit for bit; and once loaded the
page plays with its server gone.

Fails (never skips) when Chromium or the built web folder is missing."""
import argparse
import base64
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import BrowserError, Chromium, StaticServer, find_chromium  # noqa: E402

FRAME_TIMES_S = [0.5, 5.0, 12.5, 27.3, 38.0]
SEEK_PART = 5
SEEK_TIMES_AFTER_START_S = [0.2, 1.5]
AUDIO_UNTIL_S = 15.0
PS = 10**12


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def read_png_rgb(path):
    """(width, height, RGB bytes) of an 8-bit RGB non-interlaced PNG, as png_writer makes."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("%s: not a PNG" % path)
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 2 or interlace != 0:
        fail("%s: expected 8-bit RGB without interlacing" % path)
    raw = zlib.decompress(idat)
    stride = width * 3
    out = bytearray(height * stride)
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 3] if x >= 3 else 0
            b = previous[x]
            c = previous[x - 3] if x >= 3 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                predictor = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + predictor) & 0xFF
        out[y * stride:(y + 1) * stride] = line
        previous = line
    return width, height, bytes(out)


def run(args, what):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    if result.returncode != 0:
        fail("%s exited %d: %s" % (what, result.returncode, result.stderr.decode()[-1000:]))


def compare_frame(label, web, png_path):
    if web is None or web.get("missing"):
        fail("%s: the page had no frame" % label)
    if not os.path.exists(png_path):
        fail("%s: the native run wrote no %s" % (label, png_path))
    width, height, native = read_png_rgb(png_path)
    if (web["width"], web["height"]) != (width, height):
        fail("%s: the page's frame is %dx%d, the native one %dx%d" %
             (label, web["width"], web["height"], width, height))
    pixels = base64.b64decode(web["rgb"])
    if pixels != native:
        differing = sum(1 for i in range(0, len(native), 3) if pixels[i:i + 3] != native[i:i + 3])
        first = next(i for i in range(0, len(native), 3) if pixels[i:i + 3] != native[i:i + 3])
        fail("%s: %d of %d pixels differ from the native frame (first at x=%d y=%d)" %
             (label, differing, width * height, first // 3 % width, first // 3 // width))
    print("ok  %s: frame %d, %dx%d, identical" % (label, web["number"], width, height))


def compare_audio(web_segments, index_path, raw_path):
    native = []
    raw = open(raw_path, "rb").read()
    offset = 0
    for line in open(index_path):
        rate, start_ps, frames = (int(v) for v in line.split())
        native.append((rate, start_ps, raw[offset:offset + frames * 4]))
        offset += frames * 4
    web = [(s["rate"], int(s["startPs"]), base64.b64decode(s["samples"])) for s in web_segments]
    if [(r, t, len(d)) for r, t, d in web] != [(r, t, len(d)) for r, t, d in native]:
        fail("the card's output differs in shape: page %s, native %s" %
             ([(r, t, len(d) // 4) for r, t, d in web], [(r, t, len(d) // 4) for r, t, d in native]))
    for (rate, start_ps, page), (_, _, machine) in zip(web, native):
        if page != machine:
            first = next(i for i in range(0, len(page), 2) if page[i:i + 2] != machine[i:i + 2])
            fail("the card's output at %d Hz from %.6f s differs from sample %d on" %
                 (rate, start_ps / PS, first // 4))
    total = sum(len(d) // 4 for _, _, d in native)
    print("ok  card output to %.1f s: %d stereo frames in %d runs, identical" %
          (AUDIO_UNTIL_S, total, len(native)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", required=True, help="the built web folder")
    parser.add_argument("--quirn", required=True, help="the native program")
    parser.add_argument("--card-output", required=True, help="quirn-card-output")
    options = parser.parse_args()

    chromium = find_chromium()
    if not chromium:
        fail("Chromium is not installed (scripts/install-deps.sh installs Debian's chromium)")
    for name in ("index.html", "quirn.wasm", "quirn.js", "pictures.store"):
        if not os.path.exists(os.path.join(options.web, name)):
            fail("%s is missing from %s: the web player was not built (emscripten missing? "
                 "scripts/install-deps.sh installs it)" % (name, options.web))

    work = tempfile.mkdtemp(prefix="quirn-web-test-")
    server = StaticServer(options.web)
    browser = None
    try:
        # The native oracle: the timeline, snapshots, the seek's first frames, card output.
        timeline_path = os.path.join(work, "timeline.json")
        run([options.quirn, "--headless", "--timeline", timeline_path,
             "--until", "%g" % (max(FRAME_TIMES_S) + 8)], "quirn --timeline")
        parts = {p["index"]: p for p in json.load(open(timeline_path))["parts"]}
        seek_start_s = parts[SEEK_PART]["start"]
        frames_dir = os.path.join(work, "frames")
        run([options.quirn, "--headless", "--frames", frames_dir,
             "--at", ",".join("%g" % t for t in FRAME_TIMES_S),
             "--until", "%g" % (max(FRAME_TIMES_S) + 0.1)], "quirn --frames --at")
        seek_times = [round(seek_start_s + dt, 3) for dt in SEEK_TIMES_AFTER_START_S]
        seek_dir = os.path.join(work, "seek")
        run([options.quirn, "--headless", "--from", str(SEEK_PART), "--frames", seek_dir,
             "--at", ",".join("%.3f" % t for t in seek_times),
             "--until", "%.3f" % (max(seek_times) + 0.1)], "quirn --from --frames --at")
        first_dir = os.path.join(work, "first")
        run([options.quirn, "--headless", "--from", str(SEEK_PART), "--frames", first_dir,
             "--every", "1", "--until", "%.3f" % (seek_start_s + 0.05)], "quirn --from --every 1")
        card_path = os.path.join(work, "card")
        run([options.card_output, options.quirn, "%g" % AUDIO_UNTIL_S, card_path],
            "quirn-card-output")

        browser = Chromium(chromium)
        browser.navigate(server.url + "index.html")
        browser.wait_for("window.quirn && window.quirn.ready && window.quirn.loadMs !== undefined")

        whole = browser.evaluate("window.quirn.TestRun(%s)" % json.dumps({
            "fromPart": 0, "timesPs": [round(t * 1000) * 10**9 for t in FRAME_TIMES_S]}),
            timeout_s=120)
        for t, frame in zip(FRAME_TIMES_S, whole["frames"]):
            name = "at-%d.%03d.png" % (round(t * 1000) // 1000, round(t * 1000) % 1000)
            compare_frame("frame at %g s" % t, frame, os.path.join(frames_dir, name))
        # The card's output of a run that ends where the native one does.
        sound = browser.evaluate("window.quirn.TestRun(%s)" % json.dumps({
            "fromPart": 0, "audioUntilPs": round(AUDIO_UNTIL_S * 1000) * 10**9}), timeout_s=120)
        compare_audio(sound["audio"], card_path, card_path + ".raw")

        seek = browser.evaluate("window.quirn.TestRun(%s)" % json.dumps({
            "fromPart": SEEK_PART, "timesPs": [round(t * 1000) * 10**9 for t in seek_times]}),
            timeout_s=120)
        start_s = seek["startPs"] / PS
        if not (seek_start_s <= start_s < seek_start_s + 0.05):
            fail("the seek to part %d started watching at %.6f s; the part starts at %.6f s" %
                 (SEEK_PART, start_s, seek_start_s))
        native_first = sorted(n for n in os.listdir(first_dir) if n.startswith("frame-"))
        if not native_first:
            fail("the native --from run wrote no frame")
        first = seek["firstFrame"]
        if first is None or "frame-%06d.png" % first["number"] != native_first[0]:
            fail("the seek's first frame is number %s, the native --from run's %s" %
                 (first and first["number"], native_first[0]))
        compare_frame("seek to part %d, first frame" % SEEK_PART, first,
                      os.path.join(first_dir, native_first[0]))
        for t, frame in zip(seek_times, seek["frames"]):
            compare_frame("seek to part %d, frame at %.3f s" % (SEEK_PART, t), frame,
                          os.path.join(seek_dir, "at-%d.%03d.png" %
                                       (round(t * 1000) // 1000, round(t * 1000) % 1000)))
        # Offline once loaded: the service worker has every file; with the server gone the
        # page still loads and plays the same frames.
        browser.wait_for("navigator.serviceWorker.ready.then(r => caches.keys())"
                         ".then(keys => keys.length === 1 && caches.open(keys[0]))"
                         ".then(cache => cache.keys()).then(requests => requests.length >= 13)")
        server.close()
        browser.navigate(server.url + "index.html")
        browser.wait_for("window.quirn && window.quirn.loadMs !== undefined")
        offline = browser.evaluate("window.quirn.TestRun(%s)" % json.dumps({
            "fromPart": 0, "timesPs": [round(FRAME_TIMES_S[1] * 1000) * 10**9]}), timeout_s=60)
        compare_frame("offline, frame at %g s" % FRAME_TIMES_S[1], offline["frames"][0],
                      os.path.join(frames_dir, "at-%d.%03d.png" % (
                          round(FRAME_TIMES_S[1] * 1000) // 1000, round(FRAME_TIMES_S[1] * 1000) % 1000)))
        errors = [e for e in browser.console_errors() if "ERR_CONNECTION_REFUSED" not in e]
        if errors:
            fail("the page reported errors: %s" % "; ".join(errors))
    except BrowserError as error:
        fail(str(error))
    finally:
        if browser:
            browser.close()
        server.close()
        shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
