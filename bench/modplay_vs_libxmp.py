#!/usr/bin/env python3
"""quirn-modplay against libxmp, like for like: each module rendered to a WAV file by a whole
process (start-up, load, render, write), quirn-modplay --rate 44100 and libxmp at 44.1 kHz
with linear interpolation (quirn-xmp-render), and quirn-modplay at the card's own rate. The
three runs alternate module by module, REPEAT times; the median wall time of each is kept.

  bench/modplay_vs_libxmp.py MODS_DIR [--build BUILD] [--baseline BUILD] [--repeat 5] [--seconds 60]

MODS_DIR: a folder of modules. With a MANIFEST.tsv (file, class, size, md5, tag ...), its
"supported" files are used; otherwise every *.mod below it. Files that quirn-modplay refuses
(unsupported signatures) or libxmp cannot load are listed and left out. Each module plays for
libxmp's song length, at most --seconds. Prints one line per module and the geometric means of
libxmp's time over ours (above 1: quirn-modplay is faster). With --baseline, another build's
quirn-modplay (say, of main) runs in the same rounds at both rates, and its ratios are printed
beside ours: a before/after comparison on the same loaded machine.
"""
import argparse
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time


def modules(folder):
    manifest = os.path.join(folder, "MANIFEST.tsv")
    if os.path.exists(manifest):
        with open(manifest) as f:
            rows = [line.rstrip("\n").split("\t") for line in f][1:]
        return [os.path.join(folder, r[0]) for r in rows if len(r) > 1 and r[1] == "supported"]
    found = []
    for root, _, files in os.walk(folder):
        found += [os.path.join(root, n) for n in files if n.lower().endswith(".mod")]
    return sorted(found)


def timed(command):
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return time.perf_counter() - start, result.returncode, result.stderr.decode(errors="replace")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("mods")
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    parser.add_argument("--baseline", help="another build folder whose quirn-modplay runs alongside")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    modplay = os.path.join(args.build, "quirn-modplay")
    base = os.path.join(args.baseline, "quirn-modplay") if args.baseline else None
    xmp = os.path.join(args.build, "quirn-xmp-render")
    scratch = tempfile.mkdtemp(prefix="modplay-bench-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    out = os.path.join(scratch, "out.wav")
    songs = []
    for path in modules(args.mods):
        # libxmp reads the 8-channel OCTA signature as 8CHN: a copy so named plays the same music.
        theirs = path
        with open(path, "rb") as f:
            data = f.read()
        if data[1080:1084] == b"OCTA":
            theirs = os.path.join(scratch, os.path.basename(path) + ".8chn.mod")
            with open(theirs, "wb") as f:
                f.write(data[:1080] + b"8CHN" + data[1084:])
        length = subprocess.run([xmp, "--length", theirs], capture_output=True, text=True)
        probe = subprocess.run([modplay, path, "--seconds", "0.01", "--wav", out], capture_output=True, text=True)
        if probe.returncode != 0:
            print(f"left out {path}: {probe.stderr.strip()}")
            continue
        if length.returncode != 0:
            print(f"left out {path}: libxmp cannot load it")
            continue
        seconds = min(args.seconds, int(length.stdout) / 1000)
        if seconds > 0:
            songs.append((path, theirs, seconds))
    header = f"{'module':40} {'music_s':>7} {'xmp_ms':>8} {'q44_ms':>8} {'qcard_ms':>8} {'x/q44':>6} {'x/qcard':>7}"
    if base:
        header += f" {'b44_ms':>8} {'bcard_ms':>8} {'x/b44':>6} {'x/bcard':>7}"
    print(header)
    ratios_44, ratios_card, base_44, base_card = [], [], [], []
    for path, theirs, seconds in songs:
        runs = {"xmp": [], "q44": [], "qcard": [], "b44": [], "bcard": []}
        commands = [
            ("xmp", [xmp, theirs, out, f"{seconds:.3f}"]),
            ("q44", [modplay, "--rate", "44100", "--seconds", f"{seconds:.3f}", "--wav", out, path]),
            ("qcard", [modplay, "--seconds", f"{seconds:.3f}", "--wav", out, path]),
        ]
        if base:
            commands += [
                ("b44", [base, "--rate", "44100", "--seconds", f"{seconds:.3f}", "--wav", out, path]),
                ("bcard", [base, "--seconds", f"{seconds:.3f}", "--wav", out, path]),
            ]
        for _ in range(args.repeat):
            for name, command in commands:
                wall, code, err = timed(command)
                if code != 0:
                    sys.exit(f"{' '.join(command)} failed: {err.strip()}")
                runs[name].append(wall)
        xmp_s, q44_s, qcard_s = (statistics.median(runs[n]) for n in ("xmp", "q44", "qcard"))
        ratios_44.append(xmp_s / q44_s)
        ratios_card.append(xmp_s / qcard_s)
        name = os.path.relpath(path, args.mods)[-40:]
        row = (f"{name:40} {seconds:7.1f} {1000 * xmp_s:8.1f} {1000 * q44_s:8.1f} {1000 * qcard_s:8.1f} "
               f"{ratios_44[-1]:6.2f} {ratios_card[-1]:7.2f}")
        if base:
            b44_s, bcard_s = statistics.median(runs["b44"]), statistics.median(runs["bcard"])
            base_44.append(xmp_s / b44_s)
            base_card.append(xmp_s / bcard_s)
            row += f" {1000 * b44_s:8.1f} {1000 * bcard_s:8.1f} {base_44[-1]:6.2f} {base_card[-1]:7.2f}"
        print(row, flush=True)
    for f in os.listdir(scratch):
        os.remove(os.path.join(scratch, f))
    os.rmdir(scratch)
    if not ratios_44:
        sys.exit("no modules")
    geo = lambda r: math.exp(sum(map(math.log, r)) / len(r))
    print(f"{len(ratios_44)} modules: libxmp time / quirn-modplay time, geometric mean "
          f"{geo(ratios_44):.2f}x at 44.1 kHz (lowest {min(ratios_44):.2f}x), "
          f"{geo(ratios_card):.2f}x at the card's rate (lowest {min(ratios_card):.2f}x)")
    if base:
        print(f"baseline {args.baseline}: geometric mean {geo(base_44):.2f}x at 44.1 kHz "
              f"(lowest {min(base_44):.2f}x), {geo(base_card):.2f}x at the card's rate "
              f"(lowest {min(base_card):.2f}x)")


if __name__ == "__main__":
    main()
