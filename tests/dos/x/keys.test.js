// Keys typed on the DOS build's keyboard in DOSBox-X: a Ctrl-C read as a key is the ordinary key
// 03h the BIOS gives, so it answers an "any other key" prompt as any key does.
"use strict";

const assert = require("node:assert/strict");
const { dosProgram, parseWatch, cleanEnd, runIsolated, test } = require("./bench.js");
const { patternBytes, blankFloppy } = require("./host.js");

exports.ctrlCConfirms = async (start) => {
  const s = await start({
    files: {
      "c/TRAVAIL/TRONSEK.EXE": dosProgram("TRONSEK.EXE"),
      "c/TRAVAIL/INSTALL.EXE": dosProgram("INSTALL.EXE"),
      "c/FICHIERS/BIG.BIN": patternBytes(1500000, 5),
    },
    floppies: [blankFloppy()],
    commands: ["cd \\TRAVAIL", "C:\\PROBE.COM WATCH TRONSEK.EXE C:\\FICHIERS\\BIG.BIN"],
  });
  await s.waitFor("Entrez le nom de l'installation");
  await s.type("Essai\r");
  await s.waitFor("Ces informations sont-elles exactes ?");
  await s.press("c", { ctrl: true });
  const prompt = await s.waitFor("Veuillez insérer la disquette n°1, puis enfoncez une touche.");
  await s.press("esc");
  const [line] = await s.waitForWatched(1);
  return { line, prompt, screen: await s.finalScreen() };
};

// The tests, when this file runs as one (its cases above also run alone: run_case.js).
if (require.main === module) {
  test("a Ctrl-C typed at the confirmation confirms, and Escape then ends with the banner", async () => {
    const result = await runIsolated(__filename, "ctrlCConfirms");
    const fields = parseWatch(result.line);
    assert.equal(fields.exit, 0, result.line);
    assert.ok(cleanEnd(fields), "the program's end as DOS sees it: " + result.line);
    assert.match(result.prompt, /\[ Découpe des fichiers sur le disque dur \]/);
    assert.match(result.screen, /Tronsek v0\.5\.1/);
  });
}
