// What the DOSBox-X cases do on the host side: files of pattern bytes, blank floppy images
// (mkfs.fat), the checks of Debian's own tools on an image (fsck.fat, mtools), and the Linux
// programs run with a script of key bytes on standard input.
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { spawnSync } = require("node:child_process");

const kFloppyBytes = 1457664;  // the free space of a blank 1.44 MB floppy

function patternBytes(size, seed) {
  const bytes = Buffer.alloc(size);
  let x = seed >>> 0 || 1;
  for (let i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    bytes[i] = x & 0xFF;
  }
  return bytes;
}

function scratch() {
  return fs.mkdtempSync(path.join(os.tmpdir(), "tronsek-dosbox-x-"));
}

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { maxBuffer: 64 << 20, timeout: 300000, ...options });
  if (result.error) throw result.error;
  return result;
}

// /sbin is not on every user's PATH.
function sbin(name) {
  for (const dir of ["/usr/sbin", "/sbin"]) if (fs.existsSync(path.join(dir, name))) return path.join(dir, name);
  return name;
}

function blankFloppy() {
  const dir = scratch();
  const image = path.join(dir, "blank.img");
  const made = run(sbin("mkfs.fat"), ["-C", image, "1440"]);
  if (made.status !== 0) throw new Error("mkfs.fat: " + made.stderr);
  const bytes = fs.readFileSync(image);
  fs.rmSync(dir, { recursive: true, force: true });
  return bytes;
}

// fsck.fat -n on the image: { status, output }.
function fsck(imagePath) {
  const checked = run(sbin("fsck.fat"), ["-n", imagePath]);
  return { status: checked.status, output: String(checked.stdout) + String(checked.stderr) };
}

// The files of an image's root folder, by mtools: { NAME: bytes }.
function filesOf(imagePath) {
  const env = { ...process.env, MTOOLSRC: "/dev/null", MTOOLS_SKIP_CHECK: "1" };
  const listing = run("mdir", ["-b", "-i", imagePath, "::"], { env });
  const files = {};
  for (const line of String(listing.stdout).split("\n")) {
    const name = line.trim().replace(/^::\/?/, "");
    if (name === "") continue;
    files[name.toUpperCase()] = run("mtype", ["-i", imagePath, "::" + name], { env }).stdout;
  }
  return files;
}

module.exports = { kFloppyBytes, patternBytes, scratch, run, blankFloppy, fsck, filesOf };
