// A case of a DOSBox-X test in a process of its own: node run_case.js FILE NAME ARG (see
// runIsolated in bench.js).
"use strict";

require("./bench.js").runHere(require("node:path").resolve(process.argv[2]), process.argv[3], process.argv[4]);
