#!/usr/bin/env python3
"""Per-module figures of the whole show's sound, for review by measure.

Usage: build/quirn --headless --wav show.wav --timeline show.json
       python3 scripts/analyse_show_audio.py show.wav show.json

For each module's stretch (from a second after it starts, past its loading, to the next
module's start; the last to the closing fade) it prints the RMS and peak, the low end's
balance (right minus left below 150 Hz), the spectral centroid and an energy curve in
2-second steps; then the level and DC after the closing fade and the peak of the whole run.
Needs numpy (Debian: python3-numpy); nothing in the build or the tests uses it.
"""
import json
import sys
import wave

import numpy as np


def db(power):
    return 10 * np.log10(max(power, 1e-20))


def main(wav_path, timeline_path):
    w = wave.open(wav_path)
    rate = w.getframerate()
    x = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, 2) / 32768.0
    timeline = json.load(open(timeline_path))
    modules, end = timeline["modules"], timeline["end"]
    fade = end - 2.0  # the closing fade: one second, then a second until the program ends
    print("| module | heard s | RMS dBFS | peak dBFS | low end R-L dB | centroid Hz | 2 s energy dB |")
    for i, m in enumerate(modules):
        start = m["start"] + 1.0
        stop = (modules[i + 1]["start"] if i + 1 < len(modules) else fade) - 0.05
        seg = x[int(start * rate):int(stop * rate)]
        rms = db(np.mean(seg ** 2))
        peak = 20 * np.log10(np.max(np.abs(seg)) + 1e-12)
        spec_l = np.abs(np.fft.rfft(seg[:, 0]))
        spec_r = np.abs(np.fft.rfft(seg[:, 1]))
        f = np.fft.rfftfreq(len(seg), 1 / rate)
        low = f < 150
        tilt = db(np.sum(spec_r[low] ** 2)) - db(np.sum(spec_l[low] ** 2))
        spec = spec_l + spec_r
        centroid = np.sum(f * spec) / np.sum(spec)
        blocks = [db(np.mean(seg[k:k + 2 * rate] ** 2)) for k in range(0, len(seg) - 2 * rate, 2 * rate)]
        print("| %s | %.1f | %.1f | %.1f | %+.1f | %.0f | %s |" % (
            m["file"], stop - start, rms, peak, tilt, centroid, " ".join("%.0f" % b for b in blocks)))
    tail = x[int((end - 0.9) * rate):int((end - 0.05) * rate)]
    print("after the fade: RMS %.1f dBFS, mean L %.5f R %.5f" % (
        db(np.mean(tail ** 2)), tail[:, 0].mean(), tail[:, 1].mean()))
    print("whole show peak %.2f dBFS" % (20 * np.log10(np.max(np.abs(x)))))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: analyse_show_audio.py SHOW.wav SHOW.json")
    main(sys.argv[1], sys.argv[2])
