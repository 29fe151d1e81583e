#!/usr/bin/env python3
"""What a slice costs written to a FAT12 image, against the same slice written to a folder floppy,
and what the join from images costs against `cat` of the same slices.

The splitter cuts the same file headless onto a floppy box of folders and onto a box of images
(TRONSEK_FLOPPIES_FORMAT=img), one warm-up run and then --runs measured runs of each, in turn; each
run starts from an empty box with its dirty pages written back. Then the installer joins the last
box of each kind headless, against `cat` of the folder box's slices, in turn the same way. With
several builds (--build A,B), every build's runs take their turn in the same rounds, so that a
loaded host weighs on all of them alike; the first build's folder runs are the reference.

Printed for each size: the median wall time and CPU time (user + system, which the load of a shared
host disturbs less) per floppy of each kind, with the spread of the runs, and their ratio against
the target of the file system (images at most 1.2 times folders on a disk, 1.1 on a tmpfs); then the
joins' medians against `cat` (target: at most 1.0).

Usage: python3 bench/image_slices.py [--build DIR[,DIR...]] [--work DIR] [--runs N] [--sizes BYTES[,BYTES...]]
The work folder must be a destination the installer accepts (short names). Figures only: nothing
here fails on a target.
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FLOPPY = 1457664
TMPFS_MAGIC = "tmpfs"


def timed(command, **options):
    """Wall and CPU seconds of one child process, and its result."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    started = time.monotonic()
    done = subprocess.run(command, **options)
    wall = time.monotonic() - started
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, done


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
    wall, cpu, done = timed([os.path.join(build, "tronsek"), source], input=keys, cwd=work, env=environment,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise SystemExit("tronsek ended with %d: %s" % (done.returncode, done.stderr.decode(errors="replace")))
    made = sorted(os.listdir(box))
    if len([n for n in made if n.startswith("disk")]) != floppies:
        raise SystemExit("expected %d floppies, the box holds %s" % (floppies, made))
    return wall, cpu


def join_once(build, work, floppies, side):
    """The installer from a box (side "folders" or "images") or cat of the folder slices."""
    dest = os.path.join(work, "dest")
    shutil.rmtree(dest, ignore_errors=True)
    os.sync()
    box = os.path.join(work, "box-" + ("images" if side == "images" else "folders"))
    if side == "cat":
        os.mkdir(dest)
        slices = [os.path.join(box, "disk%03d" % (n + 1), "ARCHIVE.%03d" % n) for n in range(floppies)]
        with open(os.path.join(dest, "ARCHIVE.ZIP"), "wb") as out:
            wall, cpu, done = timed(["cat"] + slices, stdout=out)
    else:
        keys = b"C:" + dest.replace("/", "\\").encode() + b"\r\0" + b"\x86 \0" * (floppies - 1) + b" "
        environment = dict(os.environ, TRONSEK_FLOPPIES=box, TRONSEK_IN_DRIVE="1", TRONSEK_CWD="A:\\")
        environment.pop("TRONSEK_DRIVE_A", None)
        environment.pop("TRONSEK_FLOPPIES_FORMAT", None)
        wall, cpu, done = timed([os.path.join(build, "install.exe")], input=keys, cwd=work, env=environment,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise SystemExit("%s ended with %d: %s" % (side, done.returncode, (done.stderr or b"").decode(errors="replace")))
    return wall, cpu


def spread(values):
    return "%.4f (%.4f-%.4f)" % (statistics.median(values), min(values), max(values))


def file_system(path):
    done = subprocess.run(["stat", "-f", "-c", "%T", path], capture_output=True, text=True)
    return done.stdout.strip()


def measure_size(builds, work, size, runs, on_tmpfs):
    source = os.path.join(work, "ARCHIVE.ZIP")
    with open(source, "wb") as out:
        out.write(os.urandom(size))
    shutil.copy(os.path.join(builds[0], "install.exe"), os.path.join(work, "install.exe"))
    installer = os.path.getsize(os.path.join(work, "install.exe"))
    floppies = (installer + size + 87) // FLOPPY + 1
    target = 1.1 if on_tmpfs else 1.2
    print("-- %d bytes onto %d floppies, %d runs of each side in turn" % (size, floppies, runs))

    sides = [(build, images) for build in builds for images in (False, True)]
    cuts = {side: [] for side in sides}
    for side in sides:
        run_once(side[0], work, source, floppies, side[1])  # warm-up
    for n in range(runs):
        turn = n % len(sides)
        for side in sides[turn:] + sides[:turn]:
            cuts[side].append(run_once(side[0], work, source, floppies, side[1]))
    for build in builds:
        folder, image = cuts[(build, False)], cuts[(build, True)]
        for what, index in (("wall", 0), ("cpu", 1)):
            f = [r[index] for r in folder]
            i = [r[index] for r in image]
            ratio = statistics.median(i) / statistics.median(f)
            print("cut %-4s %-28s folders %s s, images %s s: %.2f a floppy of images against one of folders (target at most %.1f%s)" % (
                what, build, spread(f), spread(i), ratio, target, "" if ratio <= target else ", over"))

    # The boxes to join from: one cut of each kind by the first build, kept.
    for images in (False, True):
        run_once(builds[0], work, source, floppies, images)
        kept = os.path.join(work, "box-" + ("images" if images else "folders"))
        shutil.rmtree(kept, ignore_errors=True)
        os.rename(os.path.join(work, "box"), kept)
    sides = [("cat", builds[0]), ("folders", builds[0])] + [("images", build) for build in builds]
    joins = {side: [] for side in sides}
    for side in sides:
        join_once(side[1], work, floppies, side[0])  # warm-up
    for n in range(runs):
        turn = n % len(sides)
        for side in sides[turn:] + sides[:turn]:
            joins[side].append(join_once(side[1], work, floppies, side[0]))
    with open(source, "rb") as original, open(os.path.join(work, "dest", "ARCHIVE.ZIP"), "rb") as rebuilt:
        if original.read() != rebuilt.read():
            raise SystemExit("the rebuilt file differs from the source")
    for what, index in (("wall", 0), ("cpu", 1)):
        cat = statistics.median(r[index] for r in joins[sides[0]])
        for side in sides:
            values = [r[index] for r in joins[side]]
            ratio = statistics.median(values) / cat
            over = "" if side[0] != "images" or ratio <= 1.0 else ", over"
            print("join %-4s %-7s %-28s %s s: %.2fx cat%s" % (
                what, side[0], side[1] if side[0] != "cat" else "", spread(values), ratio,
                " (target at most 1.00%s)" % over if side[0] == "images" else ""))
    for name in ("box", "box-folders", "box-images", "dest"):
        shutil.rmtree(os.path.join(work, name), ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="build folders, comma-separated")
    parser.add_argument("--work", default="/tmp/tronsek-image-bench")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--sizes", default=str(20 * 1024 * 1024), help="file sizes in bytes, comma-separated")
    args = parser.parse_args()

    builds = args.build.split(",")
    os.makedirs(args.work, exist_ok=True)
    kind = file_system(args.work)
    print("== %s (%s); load average at start %s; %d CPUs" % (
        args.work, kind, " ".join("%.2f" % x for x in os.getloadavg()), os.cpu_count()))
    for size in (int(s) for s in args.sizes.split(",")):
        measure_size(builds, args.work, size, args.runs, kind == TMPFS_MAGIC)
    print("load average at the end %s" % " ".join("%.2f" % x for x in os.getloadavg()))


if __name__ == "__main__":
    main()
