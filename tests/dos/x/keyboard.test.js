// The real keyboard (int 16h, not a redirected input) in DOSBox-X: Ctrl-Break at prompts and
// during a copy, Ctrl-C at a DOS line prompt and during a copy, keys typed ahead during a copy.
// The copies run on a slow PC (500 instructions a millisecond: a copy lasts seconds) so that a
// key lands in them.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { dosProgram, parseWatch, cleanEnd, sleep, runIsolated, test } = require("./bench.js");
const { patternBytes, scratch, blankFloppy, fsck, filesOf } = require("./host.js");

const kSlowPc = 500;
const inCopyOfFirstSlice = /Crée le fichier 'BIG\.000' : 0[0-7]\d%/;

function splitterSession(start, { argument = true, size = 3000000, seed = 2 } = {}) {
  return start({
    files: {
      "c/TRAVAIL/TRONSEK.EXE": dosProgram("TRONSEK.EXE"),
      "c/TRAVAIL/INSTALL.EXE": dosProgram("INSTALL.EXE"),
      "c/FICHIERS/BIG.BIN": patternBytes(size, seed),
    },
    floppies: [blankFloppy(), blankFloppy(), blankFloppy()],
    cycles: kSlowPc,
    commands: ["cd \\TRAVAIL", "C:\\PROBE.COM WATCH TRONSEK.EXE" + (argument ? " C:\\FICHIERS\\BIG.BIN" : "")],
  });
}

async function toConfirmation(s) {
  await s.waitFor("Entrez le nom de l'installation");
  await s.type("Essai\r");
  await s.waitFor("Ces informations sont-elles exactes ?");
}

// Into the copy of the first slice, early enough that a key lands during it.
async function toCopy(s) {
  await toConfirmation(s);
  await s.press("enter");
  await s.waitFor("Veuillez insérer la disquette n°1, puis enfoncez une touche.");
  await s.press("enter");
  await s.waitFor((text) => inCopyOfFirstSlice.test(text), { seconds: 300 });
}

const breakKey = { name: "pause", ctrl: true };
const ctrlC = { name: "c", ctrl: true };

const cases = [
  {
    name: "Ctrl-Break at the name prompt ends the splitter with 255",
    run: async (s) => {
      await s.waitFor("Entrez le nom de l'installation");
      await s.type("Ess");
      return [breakKey];
    },
    exit: 255,
    screen: /Installation Ess$/m,
  },
  {
    name: "Ctrl-Break at the confirmation prompt ends the splitter with 255",
    run: async (s) => (await toConfirmation(s), [breakKey]),
    exit: 255,
    screen: /Tapez echape pour quitter ou une autre touche pour confirmer\./,
  },
  {
    name: "Ctrl-Break during a copy ends the splitter with 255 at once",
    run: async (s) => (await toCopy(s), [breakKey]),
    exit: 255,
    screen: /Crée le fichier 'BIG\.000' : \d\d\d%/,
    // The end leaves the slice open on the image; DOSBox-X then aborts closing it in
    // DOS_Terminate in most runs (after the watch has written the end clean): its own fault.
    todo: "DOSBox-X aborts in DOS_Terminate closing a file left open on an image",
  },
  {
    name: "Ctrl-C at the DOS line prompt for the file to cut ends the splitter with 255, as DOS does",
    argument: false,
    run: async (s) => {
      await s.waitFor("--- Appuyez sur Entrée pour quitter ---");
      await s.type("C:\\FICH");
      return [ctrlC];
    },
    exit: 255,
    screen: /C:\\FICH/,
  },
  {
    name: "Ctrl-C during a copy opens the quit prompt, and an O typed ahead confirms it",
    run: async (s) => (await toCopy(s), [ctrlC, { name: "o", shift: true }]),
    exit: 0,
    screen: /Efface le fichier : supprimé/,
  },
];

// Case `index` of the table, in its own process (run_case.js).
exports.keyCase = async (start, index) => {
  const c = cases[Number(index)];
  const s = await splitterSession(start, { argument: c.argument !== false });
  const keys = await c.run(s);
  for (const key of keys) await s.press(key.name, key);
  const [line] = await s.waitForWatched(1, { seconds: 300 });
  return { line, screen: await s.finalScreen() };
};

// A key typed during a copy opens the quit prompt and the next one, typed ahead before the prompt
// shows, answers it: the copy goes on, no key is left over for the floppy prompt that follows,
// and the three floppies hold the whole file.
exports.typedAhead = async (start) => {
  const s = await splitterSession(start, { seed: 5 });
  await toCopy(s);
  await s.press("x");
  await s.press("n");
  for (const n of [2, 3]) {
    const prompt = `Veuillez insérer la disquette n°${n}, puis enfoncez une touche.`;
    await s.waitFor(prompt, { seconds: 300 });
    await sleep(1500);
    assert.match(await s.screen(), new RegExp(prompt), "a key typed ahead was left for the floppy prompt");
    await s.swapFloppy();
    await s.press("enter");
  }
  const [line] = await s.waitForWatched(1, { seconds: 300 });
  return { line, screen: await s.finalScreen(), images: [await s.file("a1.img"), await s.file("a2.img"), await s.file("a3.img")] };
};

// The tests, when this file runs as one (its cases above also run alone: run_case.js).
if (require.main === module) {
  cases.forEach((c, index) => {
    test(c.name, { todo: c.todo }, async () => {
      const result = await runIsolated(__filename, "keyCase", String(index));
      const fields = parseWatch(result.line);
      assert.equal(fields.exit, c.exit, result.line + "\n" + result.screen);
      assert.ok(cleanEnd(fields), result.line);
      assert.match(result.screen, c.screen);
    });
  });

  test("keys typed ahead during copies answer the quit prompt and the cut goes on intact", async () => {
    const source = patternBytes(3000000, 5);
    const cut = await runIsolated(__filename, "typedAhead");
    const fields = parseWatch(cut.line);
    assert.equal(fields.exit, 0, cut.line + "\n" + cut.screen);
    assert.ok(cleanEnd(fields), cut.line);
    assert.match(cut.screen, /Crée le fichier de contrôle 'BIG\.SUM' : terminé/);
    const dir = scratch();
    let joined = Buffer.alloc(0);
    cut.images.forEach((image, i) => {
      const file = path.join(dir, `disk00${i + 1}.img`);
      fs.writeFileSync(file, image);
      const checked = fsck(file);
      assert.equal(checked.status, 0, checked.output);
      joined = Buffer.concat([joined, filesOf(file)[`BIG.00${i}`] ?? Buffer.alloc(0)]);
    });
    assert.ok(joined.equals(source), "the slices do not make the file");
    fs.rmSync(dir, { recursive: true, force: true });
  });
}
