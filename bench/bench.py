#!/usr/bin/env python3
"""Wall time and peak memory of tronsek and install.exe against coreutils doing the same I/O.

For files of 10 MiB, 100 MiB and 372000000 bytes (256 floppies), in one work folder:
  1. the splitter, headless on a floppy box, against head/split + cp of each slice into its
     floppy folder + rm of the slices (the first floppy also gets install.tdx and install.exe,
     so its slice is smaller on both sides);
  2. the installer, headless from the first floppy, against cat of the slices into the
     destination;
  1 and 2 also against a baseline that copies the way our programs do: cp and cat copy with
  copy_file_range inside the kernel, where tronsek and install.exe move every block through their
  one buffer with one read() and one write(); so the same scripts with dd bs=65535 (the programs'
  buffer) for the floppy copies, and dd oflag=append per slice for the installer, are shown too,
  with the time their process starts take alone;
  3. the splitter in a real terminal (tmux, 80x26) against the same run headless: the cost of
     drawing.
Every side gets one unmeasured warm-up run, then --runs measured runs, interleaved in a rotating
order; each run starts from the same state (its outputs removed, dirty pages written back). The
figures are medians with their spread. Every side is started under GNU time (package `time`),
which gives the peak RSS; wait4() gives the CPU time.

Usage: python3 bench/bench.py [--build DIR] [--work DIR[,DIR...]] [--runs N] [--sizes 10M,100M,372000000]
                              [--no-terminal]
Several work folders (a disk and a tmpfs, say) are measured one after the other in the same run,
the terminal comparison in the first one only. A work folder's path must be a destination the
installer accepts: short names (8 characters, extension 3) of letters, digits, "." and "~" only.
Needs python3, coreutils and GNU time; tmux for the terminal comparison. Figures only: nothing
here fails on a target.
"""
import argparse
import json
import os
import queue
import random
import shutil
import statistics
import subprocess
import sys
import threading
import time

FLOPPY = 1457664          # free bytes of an empty 1.44 MB floppy in the box
CLUSTER = 512
SCRIPT_SIZE = 87          # install.tdx
SOURCE_NAME = "ARCHIVE.ZIP"
SLICE_STEM = "ARCHIVE"
INSTALL_NAME = "bench"
GNU_TIME = "/usr/bin/time"
DD_BLOCK = 65535          # the programs' copy buffer when memory allows, the dd baseline's block
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SELF = os.path.abspath(__file__)


def clusters(size):
    return (size + CLUSTER - 1) // CLUSTER * CLUSTER


def parse_size(text):
    factors = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    if text[-1].upper() in factors:
        return int(text[:-1]) * factors[text[-1].upper()]
    return int(text)


def label_of(size):
    return f"{size >> 20} MiB" if size % (1 << 20) == 0 else f"{size / 1e6:.0f} MB"


def dos_path(host):
    return "C:" + host.replace("/", "\\")   # C: is the host root


def accepted_destination(host):
    """Whether the installer takes this folder as its destination (short names of . 0-9 A-Z ~)."""
    for name in host.upper().strip("/").split("/"):
        stem, dot, extension = name.partition(".")
        if not name or any(c not in ".0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ~" for c in name) \
                or len(stem) > 8 or len(extension) > 3 or "." in extension:
            return False
    return True


def shell_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def remove(path):
    if os.path.isdir(path):
        shutil.rmtree(path)
    elif os.path.exists(path):
        os.remove(path)


class Plan:
    """What the splitter will do with one file: the slice sizes, floppy by floppy."""

    def __init__(self, size, installer_size):
        self.size = size
        first = FLOPPY - clusters(SCRIPT_SIZE) - clusters(installer_size)
        self.slices = [min(size, first)]
        while sum(self.slices) < size:
            self.slices.append(min(size - sum(self.slices), FLOPPY))
        self.floppies = len(self.slices)
        self.estimate = (installer_size + size + SCRIPT_SIZE) // FLOPPY + 1


# ---------------------------------------------------------------------------------------------
# Running and measuring one process


def timed(argv, rss_path):
    """argv under GNU time, which writes the peak RSS in KiB. The program is forked from time, a
    small process: forked from python it would count python's pages in its peak, since the
    kernel keeps the largest RSS of a process across exec."""
    return [GNU_TIME, "-f", "%M", "-o", rss_path] + argv


def run_timed(argv, rss_path, **popen):
    """Returns {wall, cpu, rss, code}: wall seconds from start to end, CPU seconds (user and
    system, GNU time's share is a millisecond or so), peak RSS in KiB."""
    start = time.perf_counter()
    process = subprocess.Popen(timed(argv, rss_path), **popen)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    with open(rss_path) as text:
        rss = int(text.read().split()[-1])
    os.remove(rss_path)
    return {"wall": wall, "cpu": usage.ru_utime + usage.ru_stime, "rss": rss, "code": process.returncode}


def run_measured(argv, cwd, env, stdin_path=None, stdout_path=None):
    """Every side of every comparison goes through here, so each pays the same start of GNU time."""
    with open(stdin_path or os.devnull, "rb") as stdin, open(stdout_path or os.devnull, "wb") as stdout:
        return run_timed(argv, os.path.join(cwd, ".bench-rss"), cwd=cwd, env=env, stdin=stdin, stdout=stdout)


def write_result(result_path, result):
    with open(result_path + ".part", "w") as out:
        json.dump(result, out)
    os.rename(result_path + ".part", result_path)


def exec_timed(result_path, argv):
    """--exec-timed RESULT -- ARGV: runs ARGV on this terminal (the tmux pane), writes its figures."""
    write_result(result_path, run_timed(argv, result_path + ".rss"))


def echo_prompts(result_path, count):
    """--echo-prompts RESULT COUNT: a stand-in program that asks for a key COUNT times, to time
    how long the tmux driver takes to see a prompt and answer it."""
    import termios
    import tty
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    try:
        start = time.perf_counter()
        for number in range(1, count + 1):
            os.write(1, f"\r\nVeuillez insérer la disquette n°{number}, puis enfoncez une touche.".encode())
            while os.read(0, 64)[-1:] != b" ":
                pass
        wall = time.perf_counter() - start
    finally:
        termios.tcsetattr(0, termios.TCSADRAIN, saved)
    write_result(result_path, {"wall": wall, "cpu": 0, "rss": 0, "code": 0})


# ---------------------------------------------------------------------------------------------
# tmux, driven through one control-mode client: the driver looks at the screen and types without
# starting a process for each look or key, so it answers a prompt in about half a millisecond.


class Tmux:
    def __init__(self):
        self.base = ["tmux", "-L", f"tronsek-bench-{os.getpid()}", "-f", "/dev/null"]
        subprocess.run(self.base + ["new-session", "-d", "-s", "bench", "-x", "80", "-y", "26", "sleep 1000000"],
                       check=True)
        try:
            self._attach()
        except BaseException:
            subprocess.run(self.base + ["kill-server"], stderr=subprocess.DEVNULL)
            raise

    def _attach(self):
        for option in (["window-size", "manual"], ["remain-on-exit", "on"], ["status", "off"]):
            subprocess.run(self.base + ["set-option", "-g"] + option, check=True)
        self.client = subprocess.Popen(self.base + ["-C", "attach-session", "-t", "bench"], stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE)
        self.events = queue.Queue()    # one item per %output line: the pane has drawn something
        self.last_output = 0.0         # when the last %output line came
        self.replies = queue.Queue()   # one list of lines per command
        threading.Thread(target=self._read, daemon=True).start()
        self.replies.get(timeout=30)   # the attach itself answers with an empty block
        self.command("resize-window -t bench -x 80 -y 26")
        size = self.command("display-message -p -t bench '#{window_width}x#{window_height}'")
        if size != ["80x26"]:
            raise RuntimeError(f"the tmux window is {size}, not 80x26")

    def _read(self):
        block = None
        for raw in self.client.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            if block is not None:
                if line.startswith("%end") or line.startswith("%error"):
                    self.replies.put(block)
                    block = None
                else:
                    block.append(line)
            elif line.startswith("%begin"):
                block = []
            elif line.startswith("%output"):
                self.last_output = time.perf_counter()
                self.events.put(True)

    def command(self, text):
        self.client.stdin.write(text.encode() + b"\n")
        self.client.stdin.flush()
        return self.replies.get(timeout=30)

    def screen(self):
        return "\n".join(self.command("capture-pane -p -t bench"))

    def start(self, shell_command):
        self.command("respawn-pane -k -t bench " + shell_quote(shell_command))

    def answer(self, steps, result_path, timeout):
        """For each (text, keys): waits until the screen shows text, then types keys. Returns
        what the program's --exec-timed wrapper wrote when it ended, with "waited": the time
        from the last output before each prompt was seen to the keys typed, added up."""
        deadline = time.monotonic() + timeout
        waited = 0.0
        for text, keys in steps:
            while True:
                # Emptied before looking, so that output arriving after the look wakes the wait.
                while not self.events.empty():
                    self.events.get_nowait()
                if text in self.screen():
                    break
                if os.path.exists(result_path):
                    raise RuntimeError(f"the program ended before «{text}»:\n{self.screen()}")
                if time.monotonic() > deadline:
                    raise RuntimeError(f"no «{text}» after {timeout}s:\n{self.screen()}")
                try:
                    self.events.get(timeout=0.05)
                except queue.Empty:
                    pass
            drawn = self.last_output
            for key in keys:
                self.command("send-keys -t bench " + key)
            waited += time.perf_counter() - drawn
        while not os.path.exists(result_path):
            if time.monotonic() > deadline:
                raise RuntimeError(f"the program did not end after {timeout}s:\n{self.screen()}")
            time.sleep(0.005)
        with open(result_path) as result:
            return dict(json.load(result), waited=waited)

    def unseen_latency(self, work, count=200):
        """Seconds a prompt costs beyond what answer() counts in "waited" (the output's way to the
        driver and the keys' way back), on a stand-in program that only asks for keys."""
        result = os.path.join(work, "echo.json")
        remove(result)
        self.start(f"exec {shell_quote(sys.executable)} {shell_quote(SELF)} --echo-prompts {shell_quote(result)} {count}")
        steps = [(f"n°{n}, puis", ["F12 Space"]) for n in range(1, count + 1)]
        outcome = self.answer(steps, result, timeout=120)
        return (outcome["wall"] - outcome["waited"]) / count

    def close(self):
        try:
            self.client.stdin.close()
        except OSError:
            pass
        subprocess.run(self.base + ["kill-server"], stderr=subprocess.DEVNULL)
        self.client.wait()


# ---------------------------------------------------------------------------------------------
# The sides of each comparison. Each run_* cleans what the last run left (unmeasured), writes
# dirty pages back, runs once, checks the outcome and returns its figures.


class Bench:
    def __init__(self, build, work, runs):
        self.work = work
        self.runs = runs
        self.tronsek = os.path.join(build, "tronsek")
        self.installer_size = os.path.getsize(os.path.join(build, "install.exe"))
        self.tools = os.path.join(work, "tools")      # where the splitter is started
        self.box = os.path.join(work, "box")          # the splitter's floppy box
        self.dest = os.path.join(work, "dest")        # the installer's destination
        self.tmux = None
        os.makedirs(self.tools, exist_ok=True)
        shutil.copyfile(os.path.join(build, "install.exe"), os.path.join(self.tools, "install.exe"))
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("TRONSEK_")}
        self.env["TRONSEK_FLOPPIES"] = self.box

    def source(self, size):
        """The file to cut, made once per size and kept in the work folder."""
        folder = os.path.join(self.work, "data", str(size))
        path = os.path.join(folder, SOURCE_NAME)
        if not (os.path.exists(path) and os.path.getsize(path) == size):
            os.makedirs(folder, exist_ok=True)
            generator = random.Random(size)
            with open(path + ".part", "wb") as out:
                for offset in range(0, size, 1 << 22):
                    out.write(generator.randbytes(min(1 << 22, size - offset)))
            os.rename(path + ".part", path)
        return folder, path

    def reference_box(self, size):
        return os.path.join(self.work, f"box-{size}")

    def check(self, result, what, screen=None):
        if result["code"] == 0:
            return
        text = ""
        if screen:
            with open(screen, encoding="utf-8", errors="replace") as shown:
                text = "\n" + shown.read()
        raise RuntimeError(f"{what} ended with exit code {result['code']}{text}")

    # Splitter ----------------------------------------------------------------------------------

    def clean_splitter(self, folder):
        remove(self.box)
        for name in os.listdir(folder):
            if name != SOURCE_NAME:
                remove(os.path.join(folder, name))
        os.sync()

    def check_box(self, plan):
        for number, size in enumerate(plan.slices):
            path = os.path.join(self.box, f"disk{number + 1:03d}", f"{SLICE_STEM}.{number:03d}")
            if not os.path.isfile(path) or os.path.getsize(path) != size:
                raise RuntimeError(f"{path} is missing or not {size} bytes")
        for name in ("install.tdx", "install.exe"):
            if not os.path.isfile(os.path.join(self.box, "disk001", name)):
                raise RuntimeError(f"disk001/{name} is missing")

    def run_splitter_headless(self, size, plan):
        folder, path = self.source(size)
        self.clean_splitter(folder)
        keys = os.path.join(self.work, "splitter.keys")
        with open(keys, "wb") as out:
            out.write(INSTALL_NAME.encode() + b"\r")     # installation name, Enter
            out.write(b" ")                              # "Ces informations sont-elles exactes ?"
            out.write(b" \0")                            # floppy 1 is in the drive; then nothing until asked
            out.write(b"\x86 \0" * (plan.floppies - 1))  # F12 for the next floppy, a key at its prompt
        screen = os.path.join(self.work, "splitter.screen")
        result = run_measured([self.tronsek, path], self.tools, self.env, keys, screen)
        self.check(result, "tronsek headless", screen)
        self.check_box(plan)
        return result

    def run_splitter_terminal(self, size, plan):
        folder, path = self.source(size)
        self.clean_splitter(folder)
        result_path = os.path.join(self.work, "terminal.json")
        remove(result_path)
        steps = [("Entrez le nom de l'installation", ["-l " + INSTALL_NAME, "Enter"]),
                 ("Ces informations sont-elles exactes", ["Space"])]
        for number in range(1, plan.floppies + 1):
            steps.append((f"Veuillez insérer la disquette n°{number}, puis", ["Space" if number == 1 else "F12 Space"]))
        self.tmux.start(f"cd {shell_quote(self.tools)} && exec env TRONSEK_FLOPPIES={shell_quote(self.box)} "
                        f"{shell_quote(sys.executable)} {shell_quote(SELF)} --exec-timed {shell_quote(result_path)} -- "
                        f"{shell_quote(self.tronsek)} {shell_quote(path)}")
        result = self.tmux.answer(steps, result_path, timeout=600)
        self.check(result, "tronsek in tmux")
        self.check_box(plan)
        return result

    def run_splitter_coreutils(self, size, plan, dd=False):
        """head/split + floppy copies + rm; the floppy copies by cp, or with dd=True by dd
        through a buffer of the programs' size."""
        def copy(source, disk):
            if not dd:
                return f"cp {shell_quote(source)} {shell_quote(disk)}"
            target = os.path.join(disk, os.path.basename(source))
            return f"dd if={shell_quote(source)} of={shell_quote(target)} bs={DD_BLOCK} status=none"
        folder, _ = self.source(size)
        self.clean_splitter(folder)
        disks = [os.path.join(self.box, f"disk{n:03d}") for n in range(1, plan.floppies + 1)]
        parts = [f"{SLICE_STEM}.{n:03d}" for n in range(plan.floppies)]
        lines = ["set -e",
                 "mkdir -p " + " ".join(shell_quote(disk) for disk in disks),
                 f"printf '%{SCRIPT_SIZE}s' '' > install.tdx",   # the local installation script
                 copy("install.tdx", disks[0]),
                 copy(os.path.join(self.tools, "install.exe"), disks[0]),
                 # The first slice is what the first floppy has left; every later one a whole floppy.
                 f"{{ head -c {plan.slices[0]} > {parts[0]}; "
                 f"split -b {FLOPPY} -a 3 --numeric-suffixes=1 - {SLICE_STEM}.; }} < {SOURCE_NAME}"]
        lines += [copy(part, disk) for part, disk in zip(parts, disks)]
        lines.append("rm " + " ".join(parts) + " install.tdx")
        script = os.path.join(self.work, "dd-split.sh" if dd else "coreutils-split.sh")
        with open(script, "w") as out:
            out.write("\n".join(lines) + "\n")
        result = run_measured(["bash", script], folder, self.env)
        self.check(result, "dd split" if dd else "coreutils split")
        self.check_box(plan)
        return result

    def run_splitter_dd(self, size, plan):
        return self.run_splitter_coreutils(size, plan, dd=True)

    def starts(self, lines):
        folder = os.path.join(self.work, "starts")
        remove(folder)
        os.makedirs(folder)
        open(os.path.join(folder, "empty"), "w").close()
        with open(os.path.join(folder, "starts.sh"), "w") as out:
            out.write("\n".join(["set -e", "mkdir -p d"] + lines) + "\n")
        return run_measured(["bash", "starts.sh"], folder, self.env)

    def run_process_starts(self, size, plan, copy="cp empty d"):
        """The coreutils side's process starts alone: the same commands on an empty file."""
        return self.starts(["printf '' > t", copy, copy, "head -c 0 < empty > p", "split -b 1 - q < empty"]
                           + [copy] * plan.floppies + ["rm p t"])

    def run_dd_starts(self, size, plan):
        """The dd split side's process starts alone."""
        return self.run_process_starts(size, plan, f"dd if=empty of=d/empty bs={DD_BLOCK} status=none")

    # Installer ---------------------------------------------------------------------------------

    def clean_installer(self):
        remove(self.dest)
        os.sync()

    def check_rebuilt(self, size):
        rebuilt = os.path.join(self.dest, SOURCE_NAME)
        if not os.path.isfile(rebuilt) or os.path.getsize(rebuilt) != size:
            raise RuntimeError(f"{rebuilt} is missing or not {size} bytes")

    def run_installer_headless(self, size, plan):
        self.clean_installer()
        keys = os.path.join(self.work, "installer.keys")
        with open(keys, "wb") as out:
            out.write(dos_path(self.dest).encode() + b"\r\0")  # destination, Enter; nothing until asked
            out.write(b"\x86 \0" * (plan.floppies - 1))       # F12 and a key at each "Insérez le disquette"
            out.write(b" ")                                    # the success screen
        first = os.path.join(self.reference_box(size), "disk001")
        screen = os.path.join(self.work, "installer.screen")
        result = run_measured([os.path.join(first, "install.exe")], first,
                              dict(self.env, TRONSEK_FLOPPIES=self.reference_box(size)), keys, screen)
        self.check(result, "install.exe headless", screen)
        self.check_rebuilt(size)
        return result

    def run_installer_coreutils(self, size, plan):
        self.clean_installer()
        box = self.reference_box(size)
        slices = " ".join(shell_quote(os.path.join(box, f"disk{n + 1:03d}", f"{SLICE_STEM}.{n:03d}"))
                          for n in range(plan.floppies))
        script = os.path.join(self.work, "coreutils-cat.sh")
        with open(script, "w") as out:
            out.write(f"set -e\nmkdir {shell_quote(self.dest)}\n"
                      f"cat {slices} > {shell_quote(os.path.join(self.dest, SOURCE_NAME))}\n")
        result = run_measured(["bash", script], self.work, self.env)
        self.check(result, "coreutils cat")
        self.check_rebuilt(size)
        return result

    def run_installer_dd(self, size, plan):
        """The slices appended one by one with dd through a buffer of the programs' size."""
        self.clean_installer()
        box = self.reference_box(size)
        target = shell_quote(os.path.join(self.dest, SOURCE_NAME))
        lines = ["set -e", f"mkdir {shell_quote(self.dest)}", f": > {target}"]
        lines += [f"dd if={shell_quote(os.path.join(box, f'disk{n + 1:03d}', f'{SLICE_STEM}.{n:03d}'))} of={target} "
                  f"bs={DD_BLOCK} oflag=append conv=notrunc status=none" for n in range(plan.floppies)]
        script = os.path.join(self.work, "dd-join.sh")
        with open(script, "w") as out:
            out.write("\n".join(lines) + "\n")
        result = run_measured(["bash", script], self.work, self.env)
        self.check(result, "dd join")
        self.check_rebuilt(size)
        return result

    def run_installer_dd_starts(self, size, plan):
        """The dd join side's process starts alone."""
        return self.starts([": > t"] + [f"dd if=empty of=t bs={DD_BLOCK} oflag=append conv=notrunc status=none"]
                           * plan.floppies)

    def prepare_reference_box(self, size, plan):
        """The installer's floppies: what the splitter made, compared with the source."""
        folder, path = self.source(size)
        self.run_splitter_headless(size, plan)
        reference = self.reference_box(size)
        remove(reference)
        os.rename(self.box, reference)
        with open(path, "rb") as original:
            for number in range(plan.floppies):
                with open(os.path.join(reference, f"disk{number + 1:03d}", f"{SLICE_STEM}.{number:03d}"), "rb") as part:
                    if part.read() != original.read(plan.slices[number]):
                        raise RuntimeError(f"slice {number} differs from the source")
        self.clean_splitter(folder)

    # Rounds ------------------------------------------------------------------------------------

    def measure(self, sides, size, plan):
        """One warm-up run of each side, then self.runs rounds, each in a rotated order so that no
        side always runs first. Returns {side: [result, ...]}."""
        results = {name: [] for name, _ in sides}
        for _, run in sides:
            run(size, plan)
        for round_index in range(self.runs):
            shift = round_index % len(sides)
            for name, run in sides[shift:] + sides[:shift]:
                results[name].append(run(size, plan))
        return results


# ---------------------------------------------------------------------------------------------
# Report


def median_of(results, key="wall"):
    return statistics.median(r[key] for r in results)


def spread(results, key="wall"):
    values = [r[key] for r in results]
    median = statistics.median(values)
    half = (max(values) - min(values)) / 2 / median * 100 if median else 0.0
    return f"{median:6.3f} ({min(values):.3f}-{max(values):.3f} ±{half:.0f}%)"


def mib(kib):
    return f"{kib / 1024:.1f} MiB"


def print_table(title, ours_name, target, rows):
    """One row per side and size, ours last. rows: (label, ours, [(name, results, kind)]) where
    kind is "target" (the side the target compares with), "context" (a ratio, no verdict) or
    "part" (time spent inside the side above it: no ratio)."""
    width = max(len(name) for _, _, sides in rows for name, _, _ in sides)
    width = max(width, len(ours_name), 4)
    print(f"\n{title}")
    print(f"  {'size':>8} | {'side':<{width}} | {'wall s: median (min-max ±half)':<31} | {ours_name + ' is':<17} | "
          f"peak RSS")
    for label, ours, sides in rows:
        for name, results, kind in sides + [(ours_name, ours, "ours")]:
            ratio = ""
            if kind in ("target", "context"):
                value = median_of(ours) / median_of(results)
                ratio = f"{value:5.2f}x"
                if kind == "target":
                    ratio += f" ≤{target:.2f} " + ("ok" if value <= target else "over")
            peak = mib(max(r["rss"] for r in results))
            print(f"  {label:>8} | {name:<{width}} | {spread(results):<31} | {ratio:<17} | {peak}")
            label = ""


def main():
    # The two helpers that the terminal comparison starts inside the tmux pane.
    if sys.argv[1:2] == ["--exec-timed"] and sys.argv[3:4] == ["--"]:
        return exec_timed(sys.argv[2], sys.argv[4:])
    if sys.argv[1:2] == ["--echo-prompts"]:
        return echo_prompts(sys.argv[2], int(sys.argv[3]))

    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.environ.get("TRONSEK_BUILD_DIR", os.path.join(ROOT, "build")),
                        help="build folder holding tronsek and install.exe (built there when missing)")
    parser.add_argument("--work", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "tsbench"),
                        help="work folders, comma-separated: the test files (made once and kept), floppy boxes, "
                             "destination")
    parser.add_argument("--runs", type=int, default=5, help="measured runs of each side, after one warm-up")
    parser.add_argument("--sizes", default="10M,100M,372000000", help="file sizes, comma-separated (K, M, G)")
    parser.add_argument("--no-terminal", action="store_true", help="skip the comparison in tmux")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    if not all(os.path.exists(os.path.join(build, name)) for name in ("tronsek", "install.exe")):
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DTRONSEK_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "-j", str(os.cpu_count() or 2), "--target", "tronsek", "installer"],
                       check=True, stdout=subprocess.DEVNULL)
    if not os.access(GNU_TIME, os.X_OK):
        raise SystemExit(f"{GNU_TIME} is missing (Debian package time)")
    terminal = not args.no_terminal and shutil.which("tmux") is not None
    sizes = [parse_size(s) for s in args.sizes.split(",")]
    works = [os.path.abspath(w) for w in args.work.split(",")]
    for work in works:
        if not accepted_destination(os.path.join(work, "dest")):
            raise SystemExit(f"{work}: the installer would refuse {dos_path(os.path.join(work, 'dest'))} as its "
                             f"destination; pick a work folder of short names of letters, digits, '.' and '~'")
    print(f"tronsek bench: {args.runs} measured runs of each side after one warm-up; wall seconds as "
          f"median (min-max ±half the spread)")
    ours = []
    for index, work in enumerate(works):
        # The terminal costs the same CPU on every file system: it is measured in the first folder.
        ours += bench_folder(build, work, args.runs, sizes, terminal and index == 0)
    print(f"\nPeak RSS of tronsek and install.exe over every run, size and folder: {mib(min(ours))} to "
          f"{mib(max(ours))} (target: the same for every size, under 8 MiB)")


# What each comparison should show, by the kind of file system the work folder is on. On tmpfs
# the page cache is the file system, and the kernel's own copy (cat) has nothing to wait for.
TARGETS = {"tmpfs": {"split": None, "install": 1.20}}
DISK_TARGETS = {"split": 0.40, "install": 0.95}
TERMINAL_CPU_TARGET = 1.10


def bench_folder(build, work, runs, sizes, terminal):
    """Every comparison in one work folder; prints its tables and returns our peak RSS figures."""
    os.makedirs(work, exist_ok=True)
    bench = Bench(build, work, runs)
    plans = [Plan(size, bench.installer_size) for size in sizes]
    for plan in plans:
        if plan.floppies != plan.estimate or plan.floppies > 256:
            raise SystemExit(f"{plan.size} bytes: {plan.floppies} floppies, estimated {plan.estimate}: pick a size "
                             f"that fills at most 256 floppies as the splitter estimates")

    fs = subprocess.run(["stat", "-f", "-c", "%T", work], capture_output=True, text=True).stdout.strip()
    targets = TARGETS.get(fs, DISK_TARGETS)
    print(f"\n== work folder {work} ({fs}); programs in {build} (install.exe {bench.installer_size} bytes); "
          f"{os.cpu_count()} CPUs")
    split_rows, install_rows, terminal_rows = [], [], []
    latency = None
    if terminal:
        bench.tmux = Tmux()
    try:
        if terminal:
            latency = bench.tmux.unseen_latency(work)
        for plan in plans:
            size, label = plan.size, label_of(plan.size)
            print(f"  {label}: {plan.floppies} floppies ...", file=sys.stderr, flush=True)
            sides = [("coreutils", bench.run_splitter_coreutils), ("dd", bench.run_splitter_dd),
                     ("tronsek", bench.run_splitter_headless), ("starts", bench.run_process_starts),
                     ("dd starts", bench.run_dd_starts)]
            if terminal:
                sides.append(("tmux", bench.run_splitter_terminal))
            results = bench.measure(sides, size, plan)
            starts = plan.floppies + 6
            split_rows.append((label, results["tronsek"], [
                ("head/split + cp + rm", results["coreutils"], "target" if targets["split"] else "context"),
                (f"  its {starts} process starts", results["starts"], "part"),
                (f"head/split + dd bs={DD_BLOCK} + rm", results["dd"], "context"),
                (f"  its {starts} process starts", results["dd starts"], "part")]))
            if terminal:
                terminal_rows.append((label, plan.floppies + 2, results["tronsek"], results["tmux"]))
            bench.prepare_reference_box(size, plan)
            results = bench.measure([("cat", bench.run_installer_coreutils), ("dd", bench.run_installer_dd),
                                     ("install.exe", bench.run_installer_headless),
                                     ("dd starts", bench.run_installer_dd_starts)], size, plan)
            install_rows.append((label, results["install.exe"], [
                ("cat", results["cat"], "target" if targets["install"] else "context"),
                (f"dd bs={DD_BLOCK} oflag=append a slice", results["dd"], "context"),
                (f"  its {plan.floppies} process starts", results["dd starts"], "part")]))
            remove(bench.reference_box(size))
            remove(bench.dest)
    finally:
        if bench.tmux:
            bench.tmux.close()

    print_table("Splitter headless on a floppy box", "tronsek", targets["split"], split_rows)
    print_table("Installer headless from the first floppy", "install.exe", targets["install"], install_rows)
    print("  cp and cat copy between regular files with copy_file_range, in the kernel: one copy of each byte;\n"
          f"  dd, like our programs, reads and writes each block through one buffer of {DD_BLOCK} bytes")
    if terminal:
        print_table("Splitter in tmux 80x26, against the same run headless", "in tmux", None,
                    [(label, shown, [("headless", headless, "context")]) for label, _, headless, shown in terminal_rows])
        print(f"  the terminal runs include the driver's time to see each prompt and answer it: measured in each "
              f"run, plus {latency * 1000:.2f} ms a prompt for the way to the driver and back (on a stand-in "
              f"program); CPU time is the program's alone:")
        for label, prompts, headless, shown in terminal_rows:
            without = statistics.median(r["wall"] - r["waited"] - prompts * latency for r in shown)
            share = median_of(shown) - without
            cpu = median_of(shown, 'cpu') / median_of(headless, 'cpu')
            verdict = "ok" if cpu <= TERMINAL_CPU_TARGET else "over"
            print(f"  {label:>8}: {prompts} prompts, the driver's share {share:.3f} s; wall without it {without:.3f} s "
                  f"({without / median_of(headless):.2f}x); CPU {median_of(shown, 'cpu'):.3f} s against "
                  f"{median_of(headless, 'cpu'):.3f} s headless ({cpu:.2f}x ≤{TERMINAL_CPU_TARGET:.2f} {verdict})")
    ours = [r["rss"] for rows in (split_rows, install_rows) for row in rows for r in row[1]]
    ours += [r["rss"] for row in terminal_rows for r in row[3]]
    return ours


if __name__ == "__main__":
    sys.exit(main())
