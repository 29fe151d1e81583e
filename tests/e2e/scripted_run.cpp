/*
 * Plays a list of screens and answers against a running program, and uses that to make a floppy
 * set with the real splitter. The step lists are plain data that callers can extend before handing
 * them to Drive, which stops at the first screen that does not show.
 */
#include "e2e/scripted_run.h"

namespace e2e {

bool Drive(ProgramRun& run, const std::vector<Step>& steps, std::string& failure) {
  for (const Step& step : steps) {
    if (!step.waitFor.empty() && !run.WaitForScreen(step.waitFor)) {
      // 127: the program could not be started at all.
      const std::string end = run.Ended() ? "it ended with " + std::to_string(run.Wait()) : "it still runs";
      failure = "never showed \"" + step.waitFor + "\" (" + end + "); last screen:\n" + run.LastScreen() + "\noutput:\n" +
                run.Output();
      return false;
    }
    run.Type(step.keys);
  }
  // True means that the last keys were typed, not that the program has ended; callers still check
  // its exit code with Wait.
  return true;
}

std::vector<Step> SplitterToFirstFloppy() {
  return {
      {"Entrez le nom de l'installation", "Essai\r"},
      {"Ces informations sont-elles exactes ?", "\r"},
      {"Veuillez insérer la disquette n°1", "\r"},
  };
}

bool CutOntoBox(Sandbox& sandbox, const std::string& source, std::string& failure) {
  WriteHostFile(sandbox.data + "/big.bin", source);
  ProgramRun run(TRONSEK_BIN, {sandbox.data + "/big.bin"}, sandbox.tools, sandbox.Environment(), sandbox.scratch);
  std::vector<Step> steps = SplitterToFirstFloppy();
  // Installer, source and the 87-byte script share the floppies, 1457664 bytes on each. With a
  // 100000-byte installer and a 3145728-byte source, 3245815 / 1457664 gives 2, plus 1 makes 3
  // floppies, so prompts 2 and 3 are added.
  std::size_t floppies = (FileSize(sandbox.installer) + source.size() + 87) / 1457664 + 1;
  for (std::size_t n = 2; n <= floppies; ++n)
    steps.push_back({"Veuillez insérer la disquette n°" + std::to_string(n), std::string(kF12) + "\r"});
  if (!Drive(run, steps, failure)) return false;
  if (int code = run.Wait(); code != 0) {
    failure = "the splitter ended with " + std::to_string(code) + ":\n" + run.Output();
    return false;
  }
  return true;
}

std::vector<Step> JoinFloppiesTwoAndThree() {
  return {
      {"Insérez le disquette numéro 2", std::string(kF12) + "\r"},
      {"Insérez le disquette numéro 3", std::string(kF12) + "\r"},
      {"--- Enfoncez une touche pour quitter ---", "\r"},
  };
}

}  // namespace e2e
