#!/usr/bin/env python3
"""What a slice costs written to a FAT12 image, against the same slice written to a folder floppy.

The splitter cuts the same file headless onto a floppy box of folders and onto a box of images
(TRONSEK_FLOPPIES_FORMAT=img), one warm-up run and then --runs measured runs of each, interleaved;
each run starts from an empty box with its dirty pages written back. Printed: the median wall time
per floppy of each kind and their ratio (the target: images at most 1.3 times folders).

Usage: python3 bench/image_slices.py [--build DIR] [--work DIR] [--runs N] [--size BYTES]
Figures only: nothing here fails on a target.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FLOPPY = 1457664


def run_once(build, work, source, floppies, images):
    box = os.path.join(work, "box")
    shutil.rmtree(box, ignore_errors=True)
    for name in os.listdir(work):  # what a run cut short left beside the file
        if name not in ("ARCHIVE.ZIP", "install.exe", "box"):
            os.remove(os.path.join(work, name))
    os.sync()
    keys = b"BENCH\r  \0" + b"\x86\0 \0" * (floppies - 1)
    environment = dict(os.environ, TRONSEK_FLOPPIES=box)
    environment.pop("TRONSEK_DRIVE_A", None)
    if images:
        environment["TRONSEK_FLOPPIES_FORMAT"] = "img"
    else:
        environment.pop("TRONSEK_FLOPPIES_FORMAT", None)
    started = time.monotonic()
    done = subprocess.run([os.path.join(build, "tronsek"), source], input=keys, cwd=work, env=environment,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.monotonic() - started
    if done.returncode != 0:
        raise SystemExit("tronsek ended with %d: %s" % (done.returncode, done.stderr.decode(errors="replace")))
    made = sorted(os.listdir(box))
    if len([n for n in made if n.startswith("disk")]) != floppies:
        raise SystemExit("expected %d floppies, the box holds %s" % (floppies, made))
    return elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--work", default="/tmp/tronsek-image-bench")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--size", type=int, default=20 * 1024 * 1024)
    args = parser.parse_args()

    os.makedirs(args.work, exist_ok=True)
    source = os.path.join(args.work, "ARCHIVE.ZIP")
    with open(source, "wb") as out:
        out.write(os.urandom(args.size))
    shutil.copy(os.path.join(args.build, "install.exe"), os.path.join(args.work, "install.exe"))
    installer = os.path.getsize(os.path.join(args.work, "install.exe"))
    floppies = (installer + args.size + 87) // FLOPPY + 1

    times = {False: [], True: []}
    for images in (False, True):
        run_once(args.build, args.work, source, floppies, images)  # warm-up
    for n in range(args.runs):
        for images in ((False, True) if n % 2 == 0 else (True, False)):
            times[images].append(run_once(args.build, args.work, source, floppies, images))
    folder = statistics.median(times[False]) / floppies
    image = statistics.median(times[True]) / floppies
    print("%d bytes onto %d floppies, %d runs each" % (args.size, floppies, args.runs))
    print("folder floppy: %.1f ms a floppy (runs %.3f-%.3f s)" % (folder * 1000, min(times[False]), max(times[False])))
    print("image floppy:  %.1f ms a floppy (runs %.3f-%.3f s)" % (image * 1000, min(times[True]), max(times[True])))
    print("image / folder: %.2f (target at most 1.30)" % (image / folder))
    shutil.rmtree(os.path.join(args.work, "box"), ignore_errors=True)


if __name__ == "__main__":
    main()
