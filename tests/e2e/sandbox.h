#pragma once
// A temporary world for the real binaries: drive C: with the tools and the file to cut, a
// floppy box, a home folder, and a scratch folder for what only the tests write (traces,
// captured output, the tmux socket). Everything the programs may touch lies under `root`, so a
// listing of `root` before and after a run shows all they wrote. Mounts made by a test are
// undone in the destructor, even when the test failed half-way.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace e2e {

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  std::string root;     // what the programs may see
  std::string driveC;   // root/c: C:\ .
  std::string tools;    // root/c/outils: install.exe lies here, the splitter starts here
  std::string installer;  // tools + "/install.exe": what the splitter puts on the first floppy
  std::string data;     // root/c/donnees: the file to cut
  std::string box;      // root/box: the floppy box behind A:
  std::string home;     // root/home: HOME and XDG_DATA_HOME, so a stray default box shows up
  std::string scratch;  // outside root: traces, captured output, sockets
  std::string locks;    // scratch/locks: the folder drives' lock files (TRONSEK_LOCKS), not the machine's

  // root + "/" + relative.
  std::string At(const std::string& relative) const;

  // The environment of a person whose drives are these: PATH, HOME, TERM-free, C: and the box.
  std::vector<std::string> Environment(const std::vector<std::string>& extra = {}) const;

  // Mounts with the system's mount(8); false (and nothing mounted) when not permitted.
  bool Mount(const std::vector<std::string>& options, const std::string& source, const std::string& target);
  // A read-only view of `source` at `target` (bind mount, then remount read-only).
  bool BindReadOnly(const std::string& source, const std::string& target);
  // Unmounts `target` (lazily: a program may still have its working directory there).
  void Unmount(const std::string& target);

 private:
  std::vector<std::string> mounts_;
};

// The bytes of a file, whole ("" when it cannot be read).
std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& bytes);
// `size` bytes that do not repeat within a floppy, the same for the same seed.
std::string PatternBytes(std::size_t size, unsigned seed);
std::size_t FileSize(const std::string& path);

// Whether the built install.exe fits on a first floppy beside the script, as the programs need.
// The sanitizer builds make it far bigger: there the sandbox's install.exe is a small stand-in
// that starts the built installer, so the same runs go through the sanitized processes.
bool InstallerFitsAFloppy();

// Every entry under `folder`, relative: "d" for a folder, "f <size>" for a file, "l" for a link.
using Listing = std::map<std::string, std::string>;
Listing ListTree(const std::string& folder);
// What changed from `before` to `after`, one line per entry: "+ path", "- path", "~ path".
std::string ListingChanges(const Listing& before, const Listing& after);
// The lines of `changes` whose path starts with none of `prefixes`.
std::string ChangesOutside(const std::string& changes, const std::vector<std::string>& prefixes);

// True when `text` holds `part`.
inline bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace e2e
