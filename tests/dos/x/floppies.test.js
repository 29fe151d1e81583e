// The DOS programs on floppy images in DOSBox-X, typed key by key and with the floppy changed at
// each prompt as a user does (the emulator's swap of the images in drive A:): a cut onto three
// floppies rebuilt by both installers, a Linux cut rebuilt by the DOS installer, and a
// write-protected floppy. Every program's end is watched: its PSP and handle table intact.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { dosProgram, parseWatch, cleanEnd, runIsolated, test } = require("./bench.js");
const { kFloppyBytes, patternBytes, scratch, run, blankFloppy, fsck, filesOf } = require("./host.js");

const F12 = "\x86";

function assertCleanEnd(line, exit) {
  const fields = parseWatch(line);
  assert.equal(fields.exit, exit, line);
  assert.ok(cleanEnd(fields), "the program's end as DOS sees it: " + line);
}

// The DOS installer started from A: with the images of `dir` (disk001.img, ...) in the drive,
// typed key by key: the destination, then at each prompt the next image and a key.
exports.install = async (start, dir) => {
  const images = fs.readdirSync(dir).filter((n) => /^disk\d{3}\.img$/.test(n)).sort().map((n) => fs.readFileSync(path.join(dir, n)));
  const s = await start({ floppies: images, commands: ["a:", "C:\\PROBE.COM WATCH INSTALL.EXE"] });
  await s.waitFor("Entrez le répertoire destination");
  await s.type("C:\\DEST\r");
  for (let n = 2; n <= images.length; ++n) {
    await s.waitFor(`Insérez le disquette numéro ${n}, puis pressez une touche, SVP.`);
    await s.swapFloppy();
    await s.press("enter");
  }
  await s.waitFor("--- Enfoncez une touche pour quitter ---");
  await s.press("enter");
  const [line] = await s.waitForWatched(1);
  return { line, screen: await s.finalScreen(), rebuilt: await s.file("c/DEST/BIG.BIN") };
};

exports.cut = async (start) => {
  const s = await start({
    files: {
      "c/TRAVAIL/TRONSEK.EXE": dosProgram("TRONSEK.EXE"),
      "c/TRAVAIL/INSTALL.EXE": dosProgram("INSTALL.EXE"),
      "c/FICHIERS/BIG.BIN": patternBytes(3000000, 7),
    },
    floppies: [blankFloppy(), blankFloppy(), blankFloppy()],
    commands: ["cd \\TRAVAIL", "C:\\PROBE.COM WATCH TRONSEK.EXE C:\\FICHIERS\\BIG.BIN"],
  });
  await s.waitFor("Disquettes nécessaires : 3 disquettes");
  await s.type("Essai\r");
  await s.waitFor("Ces informations sont-elles exactes ?");
  await s.press("enter");
  await s.waitFor("Veuillez insérer la disquette n°1, puis enfoncez une touche.");
  await s.press("enter");
  for (const n of [2, 3]) {
    await s.waitFor(`Veuillez insérer la disquette n°${n}, puis enfoncez une touche.`);
    await s.swapFloppy();
    await s.press("enter");
  }
  const [line] = await s.waitForWatched(1);
  return { line, screen: await s.finalScreen(), images: [await s.file("a1.img"), await s.file("a2.img"), await s.file("a3.img")] };
};

exports.writeProtected = async (start) => {
  const blank = blankFloppy();
  const s = await start({
    files: {
      "c/TRAVAIL/TRONSEK.EXE": dosProgram("TRONSEK.EXE"),
      "c/TRAVAIL/INSTALL.EXE": dosProgram("INSTALL.EXE"),
      "c/FICHIERS/BIG.BIN": patternBytes(1500000, 3),
    },
    floppies: [blank],
    readOnly: true,
    commands: ["cd \\TRAVAIL", "C:\\PROBE.COM WATCH TRONSEK.EXE C:\\FICHIERS\\BIG.BIN"],
  });
  await s.waitFor("Entrez le nom de l'installation");
  await s.type("Essai\r");
  await s.waitFor("Ces informations sont-elles exactes ?");
  await s.press("enter");
  await s.waitFor("Veuillez insérer la disquette n°1, puis enfoncez une touche.");
  await s.press("enter");
  const [line] = await s.waitForWatched(1);
  return { line, screen: await s.finalScreen(), image: await s.file("a1.img"), blank };
};

// The tests, when this file runs as one (its cases above also run alone: run_case.js).
if (require.main === module) {
  test("a cut typed key by key onto three floppies, one put in at each prompt, is rebuilt by both installers", async () => {
    const source = patternBytes(3000000, 7);
    const cut = await runIsolated(__filename, "cut");
    assertCleanEnd(cut.line, 0);
    assert.match(cut.screen, /Crée le fichier 'BIG\.002' : terminé/);
    assert.match(cut.screen, /Crée le fichier de contrôle 'BIG\.SUM' : terminé/);

    // Debian's tools on the three images; each slice fits a real floppy; together they are the file.
    const dir = scratch();
    const box = path.join(dir, "box");
    fs.mkdirSync(box);
    let joined = Buffer.alloc(0);
    cut.images.forEach((image, i) => {
      const file = path.join(box, `disk00${i + 1}.img`);
      fs.writeFileSync(file, image);
      const checked = fsck(file);
      assert.equal(checked.status, 0, `floppy ${i + 1}: ${checked.output}`);
      const files = filesOf(file);
      const slice = files[`BIG.00${i}`];
      assert.ok(slice, `floppy ${i + 1} holds ${Object.keys(files)}`);
      assert.ok(slice.length <= kFloppyBytes, `BIG.00${i}: ${slice.length} bytes`);
      if (i === 0) assert.deepEqual(files["INSTALL.EXE"], dosProgram("INSTALL.EXE"));
      joined = Buffer.concat([joined, slice]);
    });
    assert.ok(joined.equals(source), "the slices do not make the file");

    // The Linux installer on the box of these images, from floppy 1 (F12 puts in the next one).
    const root = path.join(dir, "c");
    fs.mkdirSync(root);
    const linux = run(process.env.INSTALL_BIN, [], {
      cwd: dir,
      input: Buffer.from("C:\\NEUF\r\0" + F12 + "\r\0" + F12 + "\r\0\r", "latin1"),
      env: { PATH: process.env.PATH, HOME: dir, TRONSEK_FLOPPIES: box, TRONSEK_DRIVE_C: root, TRONSEK_CWD: "A:\\" },
    });
    assert.equal(linux.status, 0, String(linux.stdout));
    const rebuiltOnLinux = fs.readdirSync(path.join(root, "NEUF")).map((n) => fs.readFileSync(path.join(root, "NEUF", n)));
    assert.ok(rebuiltOnLinux.some((bytes) => bytes.equals(source)), "the Linux installer's file differs");

    // The DOS installer, on the images as the cut left them.
    const dos = await runIsolated(__filename, "install", box);
    assertCleanEnd(dos.line, 0);
    assert.ok(dos.rebuilt && dos.rebuilt.equals(source), "the DOS installer's file differs");
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test("the DOS installer typed key by key rebuilds a set of images cut on Linux", async () => {
    const source = patternBytes(3000000, 11);
    const dir = scratch();
    const work = path.join(dir, "work");
    const box = path.join(dir, "box");
    fs.mkdirSync(work);
    fs.writeFileSync(path.join(work, "install.exe"), dosProgram("INSTALL.EXE"));
    fs.writeFileSync(path.join(dir, "big.bin"), source);
    const cut = run(process.env.TRONSEK_BIN, [path.join(dir, "big.bin")], {
      cwd: work,
      input: Buffer.from("Essai\r\r\0\r\0" + F12 + "\r\0" + F12 + "\r\0", "latin1"),
      env: { PATH: process.env.PATH, HOME: dir, TRONSEK_FLOPPIES: box, TRONSEK_FLOPPIES_FORMAT: "img" },
    });
    assert.equal(cut.status, 0, String(cut.stdout));
    assert.ok(fs.existsSync(path.join(box, "disk003.img")) && !fs.existsSync(path.join(box, "disk004.img")));

    const dos = await runIsolated(__filename, "install", box);
    assertCleanEnd(dos.line, 0);
    assert.ok(dos.rebuilt && dos.rebuilt.equals(source), "the DOS installer's file differs");
    fs.rmSync(dir, { recursive: true, force: true });
  });

  // DOSBox-X returns DOS error 19 itself (no int 24h) for a write-protected image: the same
  // failure, with the critical error's text and code.
  test("a write-protected floppy ends the cut with the critical error's text and code 150", async () => {
    const result = await runIsolated(__filename, "writeProtected");
    assertCleanEnd(result.line, 150);
    assert.match(result.screen, /Erreur lors de création du fichier destination :\n└> Fichier déjà ouvert \(par une application Windows \?\)\.\n\(fichier:'A:\\install\.tdx'\)/);
    assert.doesNotMatch(result.screen, /Erreur inconnue/);
    assert.ok(result.image.equals(result.blank), "the write-protected image was written");
  });
}
