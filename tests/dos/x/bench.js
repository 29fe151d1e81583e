// DOSBox-X as a test bench: the WebAssembly build of the npm package `emulators`, run headless in
// this process with an in-memory file tree. The DOS programs read real key events through the
// BIOS (int 16h), as on a PC; the bench types them, reads the text screen from the emulator's
// pixels with the BIOS's own font (dumped by PROBE.COM FONT), swaps floppy images in drive A:,
// and reads back the files the programs wrote. Each program runs under PROBE.COM WATCH, whose
// line in C:\WATCH.TXT gives its exit code and the state of its PSP at its end.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { test: nodeTest } = require("node:test");

require("emulators");
const emulators = globalThis.emulators;
emulators.pathPrefix = path.dirname(require.resolve("emulators")) + "/";
// The package builds its screenshot as a browser ImageData.
globalThis.ImageData ??= class ImageData {
  constructor(data, width, height) {
    this.data = data;
    this.width = width;
    this.height = height;
  }
};

const dosBuild = process.env.TRONSEK_DOS_BUILD_DIR;
function dosProgram(name) {
  return fs.readFileSync(path.join(dosBuild, name));
}

// The js-dos key codes (GLFW's numbering): letters and digits are their ASCII capitals.
const keyCodes = {
  esc: 256, enter: 257, tab: 258, backspace: 259, insert: 260, delete: 261, right: 262, left: 263,
  down: 264, up: 265, pageup: 266, pagedown: 267, home: 268, end: 269, pause: 284, space: 32,
  leftshift: 340, leftctrl: 341, leftalt: 342, minus: 45, period: 46, slash: 47, backslash: 92,
  semicolon: 59, comma: 44, quote: 39, equals: 61,
};
for (let i = 1; i <= 12; ++i) keyCodes["f" + i] = 289 + i;
for (let c = 65; c <= 90; ++c) keyCodes[String.fromCharCode(c + 32)] = c;
for (let c = 48; c <= 57; ++c) keyCodes[String.fromCharCode(c)] = c;

// A typed character as the keys of a US keyboard: [key, shifted].
function keysFor(ch) {
  if (ch >= "a" && ch <= "z") return [ch, false];
  if (ch >= "A" && ch <= "Z") return [ch.toLowerCase(), true];
  if (ch >= "0" && ch <= "9") return [ch, false];
  const table = { " ": ["space", false], ".": ["period", false], "\\": ["backslash", false], ":": ["semicolon", true],
    "_": ["minus", true], "-": ["minus", false], "/": ["slash", false], "\r": ["enter", false] };
  if (table[ch]) return table[ch];
  throw new Error("no key for " + JSON.stringify(ch));
}

// Code page 437 from 80h up, and the graphic characters below 20h, as Unicode.
const cp437High =
  "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀" +
  "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ";
const cp437Low = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
function cp437ToText(code) {
  if (code < 0x20) return cp437Low[code];
  if (code < 0x7F) return String.fromCharCode(code);
  if (code === 0x7F) return "⌂";
  return cp437High[code - 0x80];
}

// Glyph rows as keys: the whole 16 rows, and the first 13 (a cell under the cursor differs below).
function glyphKey(rows, count) {
  return rows.slice(0, count).join(",");
}

class Screen {
  constructor(font) {
    this.whole = new Map();
    this.top = new Map();
    // From 255 down, so that of equal glyphs (00h, 20h, FFh) the lowest code is kept.
    for (let code = 255; code >= 0; --code) {
      const rows = Array.from(font.subarray(code * 16, code * 16 + 16));
      this.whole.set(glyphKey(rows, 16), code);
      this.top.set(glyphKey(rows, 13), code);
    }
  }

  // 25 lines of text, trailing blanks cut, from an RGBA frame of 80x25 cells of 8 or 9 by 16.
  read(image) {
    const cellWidth = image.width / 80, cellHeight = image.height / 25;
    if (cellHeight !== 16 || (cellWidth !== 8 && cellWidth !== 9)) return null;
    const pixel = (x, y) => {
      const at = (y * image.width + x) * 4;
      return (image.data[at] << 16) | (image.data[at + 1] << 8) | image.data[at + 2];
    };
    const lines = [];
    for (let row = 0; row < 25; ++row) {
      let text = "";
      for (let column = 0; column < 80; ++column) {
        const x0 = column * cellWidth, y0 = row * 16;
        const colours = new Map();
        for (let y = 0; y < 16; ++y) {
          for (let x = 0; x < 8; ++x) {
            const c = pixel(x0 + x, y0 + y);
            colours.set(c, (colours.get(c) || 0) + 1);
          }
        }
        let code = 0x20;
        if (colours.size === 2) {
          const [a, b] = [...colours.keys()];
          code = this.match(pixel, x0, y0, a) ?? this.match(pixel, x0, y0, b) ?? 0x3F;
        } else if (colours.size > 2) {
          code = 0x3F;
        }
        text += cp437ToText(code);
      }
      lines.push(text.replace(/ +$/, ""));
    }
    return lines;
  }

  match(pixel, x0, y0, foreground) {
    const rows = [];
    for (let y = 0; y < 16; ++y) {
      let bits = 0;
      for (let x = 0; x < 8; ++x) if (pixel(x0 + x, y0 + y) === foreground) bits |= 0x80 >> x;
      rows.push(bits);
    }
    return this.whole.get(glyphKey(rows, 16)) ?? this.top.get(glyphKey(rows, 13));
  }
}

// Functions of the emulator's WebAssembly module by index, to name the frames of an abort.
let symbols = null;
function wasmFunctionNames(stack) {
  if (symbols === null) {
    symbols = new Map();
    const file = path.join(path.dirname(require.resolve("emulators")), "wdosbox-x.js.symbols");
    for (const line of fs.readFileSync(file, "latin1").split("\n")) {
      const colon = line.indexOf(":");
      if (colon > 0) symbols.set(Number(line.slice(0, colon)), line.slice(colon + 1));
    }
  }
  return [...String(stack).matchAll(/wasm-function\[(\d+)\]/g)].map((m) => symbols.get(Number(m[1])) ?? m[0]);
}

// The one emulator abort of this process, if any (it surfaces as an uncaught error of the
// emulator's loop): its message and the emulator's functions on its stack.
let abort = null;
function noteAbort(error) {
  abort ??= { message: String(error && error.message), functions: wasmFunctionNames(error && error.stack) };
}
process.on("uncaughtException", noteAbort);
process.on("unhandledRejection", noteAbort);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

class Session {
  // files: { "c/TRAVAIL/TRONSEK.EXE": bytes, ... } (a path under c/ is on drive C:);
  // floppies: images for drive A:, the first in the drive; readOnly: all write-protected;
  // commands: DOS lines run one after another (programs under PROBE.COM WATCH).
  // cycles: the emulated speed ("max", or instructions a millisecond: a slow PC for a copy
  // long enough to press a key during it).
  static async start({ files = {}, floppies = [], readOnly = false, commands = [], cycles = "max" }) {
    const autoexec = ["mount c c"];
    if (floppies.length > 0) {
      const names = floppies.map((_, i) => `a${i + 1}.img`).join(" ");
      autoexec.push(`imgmount a ${names} -t floppy${readOnly ? " -ro" : ""}`);
    }
    autoexec.push("c:", "PROBE.COM FONT", ...commands, "echo end>C:\\END.TXT");
    const conf = ["[sdl]", "autolock=false", "[dosbox]", "machine=svga_s3", "[cpu]", "core=normal",
      `cycles=${cycles}`, "[autoexec]", ...autoexec].join("\n") + "\n";
    const init = [{ dosboxConf: conf, jsdosConf: { version: "8" } },
      { path: "c/PROBE.COM", contents: new Uint8Array(dosProgram("PROBE.COM")) }];
    for (const [name, bytes] of Object.entries(files)) init.push({ path: name, contents: new Uint8Array(bytes) });
    floppies.forEach((image, i) => init.push({ path: `a${i + 1}.img`, contents: new Uint8Array(image) }));
    const session = new Session();
    session.ci = await emulators.dosboxXNode(init);
    return session;
  }

  // Fails at once when the emulator has aborted.
  check() {
    if (abort !== null) {
      const error = new Error(`DOSBox-X aborted: ${abort.message} in ${abort.functions.slice(0, 6).join(" < ")}`);
      error.abort = abort;
      throw error;
    }
  }

  async exists(name) {
    this.check();
    const tree = await this.ci.fsTree();
    let nodes = tree.nodes;
    for (const part of name.split("/")) {
      const node = (nodes || []).find((n) => n.name === part);
      if (!node) return false;
      nodes = node.nodes;
    }
    return true;
  }

  async file(name) {
    this.check();
    if (!(await this.exists(name))) return null;
    return Buffer.from(await this.ci.fsReadFile(name));
  }

  async screen() {
    this.check();
    if (!this.reader) {
      const font = await this.file("c/FONT.BIN");
      if (font === null || font.length !== 4096) return null;
      this.reader = new Screen(font);
    }
    let image;
    try {
      image = await this.ci.screenshot();
    } catch {
      return null;  // no frame yet
    }
    const lines = this.reader.read(image);
    return lines === null ? null : lines.join("\n");
  }

  // Polls until `test` (a string the screen holds, or a function of the screen) holds; the
  // screen then. Fails with the last screen seen.
  async waitFor(test, { seconds = 120 } = {}) {
    const holds = typeof test === "function" ? test : (text) => text.includes(test);
    const until = Date.now() + seconds * 1000;
    let last = "";
    for (;;) {
      const text = await this.screen();
      if (text !== null) {
        last = text;
        if (holds(text)) return text;
      }
      if (Date.now() > until) throw new Error(`the screen never showed ${test}; it shows:\n${last}`);
      await sleep(200);
    }
  }

  // Polls for a file the session writes (the watch's line, the end mark).
  async waitForFile(name, { seconds = 300, holds = () => true } = {}) {
    const until = Date.now() + seconds * 1000;
    for (;;) {
      const bytes = await this.file(name);
      if (bytes !== null && holds(bytes)) return bytes;
      if (Date.now() > until) throw new Error(`${name} never came; the screen shows:\n${(await this.screen()) ?? ""}`);
      await sleep(250);
    }
  }

  // The screen the last watched program left at its end, before the shell wrote over it.
  async finalScreen() {
    const bytes = await this.file("c/WATCHSCR.TXT");
    if (bytes === null) return null;
    const rows = bytes.toString("latin1").split("\r\n").slice(0, 25);
    return rows.map((row) => [...row].map((c) => cp437ToText(c.charCodeAt(0))).join("")).join("\n");
  }

  // The watch's lines so far, one per program that ended.
  async watched() {
    const bytes = await this.file("c/WATCH.TXT");
    return bytes === null ? [] : bytes.toString("latin1").split("\r\n").filter((l) => l.length > 0);
  }

  async waitForWatched(count, options) {
    await this.waitForFile("c/WATCH.TXT", { ...options, holds: (b) => b.toString("latin1").split("\r\n").length > count });
    return this.watched();
  }

  // One key (a name of keyCodes), pressed and released, with modifiers held around it.
  async press(name, { ctrl = false, shift = false, alt = false, holding = [] } = {}) {
    this.check();
    const code = keyCodes[name];
    if (code === undefined) throw new Error("no key " + name);
    const held = [ctrl && "leftctrl", shift && "leftshift", alt && "leftalt", ...holding].filter(Boolean).map((k) => keyCodes[k]);
    for (const k of held) this.ci.sendKeyEvent(k, true);
    await sleep(20);
    this.ci.sendKeyEvent(code, true);
    await sleep(40);
    this.ci.sendKeyEvent(code, false);
    await sleep(20);
    for (const k of held.reverse()) this.ci.sendKeyEvent(k, false);
    await sleep(40);
  }

  // Text typed key by key ("\r" is Enter).
  async type(text) {
    for (const ch of text) {
      const [key, shift] = keysFor(ch);
      await this.press(key, { shift });
    }
  }

  // The next image in drive A:, as DOSBox-X's "Swap floppy drive" (its menu and mapper event)
  // does with the images mounted together. This build has no mapper keys: the event is raised
  // by name.
  async swapFloppy() {
    this.check();
    this.ci.sendBackendEvent({ type: "wc-trigger-event", event: "hand_swapimg" });
    await sleep(300);
  }

  async close() {
    try {
      await Promise.race([this.ci.exit(), sleep(5000)]);
    } catch {
      // an aborted emulator cannot be stopped any more
    }
  }
}

// Parses a line of the watch: { exit, psp, table, open, dead, shared }.
function parseWatch(line) {
  const fields = {};
  for (const part of line.split(" ")) {
    const eq = part.indexOf("=");
    if (eq > 0) fields[part.slice(0, eq)] = part.slice(eq + 1);
  }
  if (fields.exit !== undefined) fields.exit = Number(fields.exit);
  return fields;
}

// A program's end as DOS should see it: its PSP as it started, its own handle table, and every
// handle it leaves open one that DOS knows, each on a file of its own.
function cleanEnd(fields) {
  return fields.psp === "kept" && fields.table === "own" && fields.dead === "no" && fields.shared === "no";
}

// Runs one case (an async function of `start` and `arg`, exported by name from `file`) in a Node process
// of its own, on a fresh emulator: its result, Buffers included. An emulator abort is the case's
// failure, except one: this build of DOSBox-X aborts now and then in DOS_CloseFile while
// DOS_Terminate closes what a program left open, a fault of its own (PROBE.COM LEAVE, which only
// opens a file and ends, meets it too). When the watch has shown every program's end clean
// before it (PSP and handle table intact, every handle known to DOS, no close refused; a line
// for each of our programs that ended), the run
// is said to be the emulator's fault and the case runs again, at most three times in all. A dead
// emulator keeps failing in the background: hence a process for each run.
async function runIsolated(file, name, arg = "") {
  const { spawn } = require("node:child_process");
  for (let attempt = 1; ; ++attempt) {
    const child = spawn(process.execPath, [path.join(__dirname, "run_case.js"), file, name, arg], { stdio: ["ignore", "pipe", "inherit"] });
    let out = "";
    child.stdout.on("data", (d) => (out += d));
    await new Promise((resolve) => child.on("close", resolve));
    const report = out.split("\n").find((l) => l.startsWith("CASE "));
    if (!report) throw new Error(`case ${name} ended without a report:\n${out.slice(-3000)}`);
    const { result, error, abort: aborted, watched } = JSON.parse(report.slice(5), (key, value) =>
      value && typeof value === "object" && typeof value.base64 === "string" ? Buffer.from(value.base64, "base64") : value);
    if (result !== undefined) return result;
    const inTerminate = aborted && aborted.functions.includes("DOS_Terminate(unsigned short, bool, unsigned char)");
    // Every program of ours that ended had its line first, so an abort with no line was at the
    // end of the probe's own FONT run or of the shell's.
    const clean = watched.every((l) => cleanEnd(parseWatch(l)));
    if (!inTerminate || !clean || attempt === 3) throw new Error(error);
    console.log(`# ${name}: ${error.split("\n")[0]}, after clean ends (${watched.join("; ") || "none of ours yet"}): ` +
                "the emulator's own fault, running the case again");
  }
}

// In the case's own process (run_case.js): the case, and one line "CASE {json}" for the parent.
async function runHere(file, name, arg) {
  let session = null;
  const start = async (options) => (session = await Session.start(options));
  const encode = (value) => {
    if (Buffer.isBuffer(value)) return { base64: value.toString("base64") };
    if (Array.isArray(value)) return value.map(encode);
    if (value && typeof value === "object") return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, encode(v)]));
    return value;
  };
  let report;
  try {
    report = { result: encode(await require(file)[name](start, arg)) };
  } catch (error) {
    const watched = error.abort ? await watchedSafely(session) : [];
    report = { error: String(error && error.stack || error), abort: error.abort ?? null, watched };
  }
  process.stdout.write("CASE " + JSON.stringify(report) + "\n", () => process.exit(0));
}

// The watch's lines of a session whose emulator has aborted (its file tree may still answer),
// or nothing.
async function watchedSafely(session) {
  if (session === null) return [];
  const saved = abort;
  abort = null;
  try {
    return await Promise.race([session.watched(), sleep(3000).then(() => [])]);
  } catch {
    return [];
  } finally {
    abort = saved;
  }
}

// node:test's `test`, for a file whose tests ctest runs in parts side by side: with
// TRONSEK_TEST_PART="k/n" only the k-th (from 0) of every n tests, in the order the file declares
// them, runs here; without it, all of them. A part that gets no test fails, so that a file with
// fewer tests than parts does not pass a part that ran nothing.
const [part, parts] = (process.env.TRONSEK_TEST_PART ?? "0/1").split("/").map(Number);
let declared = 0;
let inPart = 0;
function test(name, options, fn) {
  if (declared++ === 0) {
    // Once the file has declared all its tests.
    setImmediate(() => {
      if (inPart === 0) nodeTest(`part ${part}/${parts}`, () => assert.fail(`no test of the file falls in part ${part} of ${parts}`));
    });
  }
  if ((declared - 1) % parts !== part) return;
  ++inPart;
  nodeTest(name, options, fn);
}

module.exports = { Session, dosProgram, parseWatch, cleanEnd, sleep, runIsolated, runHere, test };
