#!/usr/bin/env python3
"""What a slice costs written to a FAT12 image, against the same slice written to a folder floppy,
and what the join from images costs against `cat` of the same slices.

The splitter cuts the same file headless onto a floppy box of folders and onto a box of images
(TRONSEK_FLOPPIES_FORMAT=img), one warm-up run and then --runs measured runs of each, interleaved;
each run starts from an empty box with its dirty pages written back. Then the installer joins the
last box of each kind headless, against `cat` of the folder box's slices, interleaved the same way.
Printed: the median wall time per floppy of each kind and their ratio (the target: images at most
1.3 times folders), and the joins' medians against `cat`.

Usage: python3 bench/image_slices.py [--build DIR] [--work DIR] [--runs N] [--size BYTES]
The work folder must be a destination the installer accepts (short names). Figures only: nothing
here fails on a target.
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
        if name not in ("ARCHIVE.ZIP", "install.exe", "box", "box-folders", "box-images", "dest"):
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


def join_once(build, work, floppies, side):
    """The installer from a box (side "folders" or "images") or cat of the folder slices."""
    dest = os.path.join(work, "dest")
    shutil.rmtree(dest, ignore_errors=True)
    os.sync()
    box = os.path.join(work, "box-" + ("images" if side == "images" else "folders"))
    started = time.monotonic()
    if side == "cat":
        os.mkdir(dest)
        slices = [os.path.join(box, "disk%03d" % (n + 1), "ARCHIVE.%03d" % n) for n in range(floppies)]
        with open(os.path.join(dest, "ARCHIVE.ZIP"), "wb") as out:
            done = subprocess.run(["cat"] + slices, stdout=out)
    else:
        keys = b"C:" + dest.replace("/", "\\").encode() + b"\r\0" + b"\x86 \0" * (floppies - 1) + b" "
        environment = dict(os.environ, TRONSEK_FLOPPIES=box, TRONSEK_IN_DRIVE="1", TRONSEK_CWD="A:\\")
        environment.pop("TRONSEK_DRIVE_A", None)
        environment.pop("TRONSEK_FLOPPIES_FORMAT", None)
        done = subprocess.run([os.path.join(build, "install.exe")], input=keys, cwd=work, env=environment,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.monotonic() - started
    if done.returncode != 0:
        raise SystemExit("%s ended with %d: %s" % (side, done.returncode, (done.stderr or b"").decode(errors="replace")))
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

    # The boxes to join from: one cut of each kind, kept.
    for images in (False, True):
        run_once(args.build, args.work, source, floppies, images)
        kept = os.path.join(args.work, "box-" + ("images" if images else "folders"))
        shutil.rmtree(kept, ignore_errors=True)
        os.rename(os.path.join(args.work, "box"), kept)
    sides = ("cat", "folders", "images")
    joins = {side: [] for side in sides}
    for side in sides:
        join_once(args.build, args.work, floppies, side)  # warm-up
    for n in range(args.runs):
        for side in sides[n % 3:] + sides[:n % 3]:
            joins[side].append(join_once(args.build, args.work, floppies, side))
    with open(source, "rb") as original, open(os.path.join(args.work, "dest", "ARCHIVE.ZIP"), "rb") as rebuilt:
        if original.read() != rebuilt.read():
            raise SystemExit("the rebuilt file differs from the source")
    cat = statistics.median(joins["cat"])
    for side in sides:
        times_of = joins[side]
        print("join, %-7s %.3f s (runs %.3f-%.3f s): %.2fx cat" % (
            side + ":", statistics.median(times_of), min(times_of), max(times_of), statistics.median(times_of) / cat))
    for name in ("box", "box-folders", "box-images", "dest"):
        shutil.rmtree(os.path.join(args.work, name), ignore_errors=True)


if __name__ == "__main__":
    main()
