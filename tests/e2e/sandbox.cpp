/*
 * Builds the throwaway folder tree and environment for a run of the real programs, and tells what
 * a run changed in it. The constructor makes two temporary folders and derives the other paths
 * from them, Environment turns those paths into variables, and Mount records what the destructor
 * has to undo before it deletes. ListTree, ListingChanges and ChangesOutside form a chain: two
 * listings give a text of changes, which is then cut down to those outside the expected places.
 */
#include "e2e/sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "e2e/process.h"

namespace e2e {
namespace fs = std::filesystem;

namespace {

std::string MakeTemporaryFolder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so pattern holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

Sandbox::Sandbox() {
  root = MakeTemporaryFolder("tronsek-e2e-");
  scratch = MakeTemporaryFolder("tronsek-e2e-scratch-");
  driveC = root + "/c";
  tools = driveC + "/outils";
  data = driveC + "/donnees";
  box = root + "/box";
  home = root + "/home";
  locks = scratch + "/locks";
  // Making tools also makes driveC above it; locks is only named here, not created.
  for (const auto& folder : {tools, data, box, home}) fs::create_directories(folder);
  installer = tools + "/install.exe";
  if (InstallerFitsAFloppy()) {
    fs::copy_file(INSTALL_BIN, installer);
  } else {
    // Started from a floppy or from the destination, it runs the built installer there.
    WriteHostFile(installer, "#!/bin/sh\nexec '" INSTALL_BIN "' \"$@\"\n");
  }
  // Replaces the whole mode with 0750: the script written above has no execute bit of its own.
  fs::permissions(installer, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

Sandbox::~Sandbox() {
  // Innermost first, so that a mount inside another one does not keep it busy.
  for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) RunCommand({"umount", "-l", *it});
  // Unmounting comes first because remove_all would go down into a bind mount and delete the
  // source's files. With an error_code, a failed delete does not throw out of the destructor.
  std::error_code ignored;
  fs::remove_all(root, ignored);
  fs::remove_all(scratch, ignored);
}

std::string Sandbox::At(const std::string& relative) const { return root + "/" + relative; }

std::vector<std::string> Sandbox::Environment(const std::vector<std::string>& extra) const {
  std::vector<std::string> environment = {
      "PATH=/usr/local/bin:/usr/bin:/bin",
      "HOME=" + home,
      "XDG_DATA_HOME=" + home + "/.local/share",
      "LANG=C.UTF-8",
      "TRONSEK_DRIVE_C=" + driveC,
      "TRONSEK_LOCKS=" + locks,
  };
  // A sanitizer build's programs load the FAT12 module through the sanitizer's own dlopen, which
  // does not search their run path: name its folder (the run path's first one) for them.
  const std::string programs = TRONSEK_BIN;
  environment.push_back("LD_LIBRARY_PATH=" + programs.substr(0, programs.find_last_of('/')));
  bool driveA = false;
  for (const auto& entry : extra) driveA = driveA || entry.rfind("TRONSEK_DRIVE_A=", 0) == 0;
  // A test that maps A: itself gets no box setting beside it.
  if (!driveA) environment.push_back("TRONSEK_FLOPPIES=" + box);
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

bool Sandbox::Mount(const std::vector<std::string>& options, const std::string& source, const std::string& target) {
  std::vector<std::string> command = {"mount"};
  command.insert(command.end(), options.begin(), options.end());
  command.push_back(source);
  command.push_back(target);
  if (RunCommand(command).status != 0) return false;
  mounts_.push_back(target);
  return true;
}

bool Sandbox::BindReadOnly(const std::string& source, const std::string& target) {
  if (!Mount({"--bind"}, source, target)) return false;
  // A bind mount takes on the source's flags, so read-only needs this second step; if it is
  // refused, the writable bind is undone.
  if (RunCommand({"mount", "-o", "remount,bind,ro", target}).status == 0) return true;
  Unmount(target);
  return false;
}

void Sandbox::Unmount(const std::string& target) {
  RunCommand({"umount", "-l", target});
  for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
    if (*it == target) {
      // A reverse iterator's base() is one place further on, hence next: with {a, b} and it at b,
      // it.base() is the end and next(it).base() is b. Searching backwards drops the latest mount
      // on that target.
      mounts_.erase(std::next(it).base());
      break;
    }
  }
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string PatternBytes(std::size_t size, unsigned seed) {
  // xorshift: cheap, and a slice put at the wrong offset cannot match by chance.
  std::string bytes(size, '\0');
  // Xorshift never leaves zero; the constant gives small seeds, 0 included, a nonzero start.
  std::uint32_t state = 2463534242u ^ seed;
  for (auto& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::size_t FileSize(const std::string& path) {
  std::error_code error;
  auto size = fs::file_size(path, error);
  return error ? 0 : static_cast<std::size_t>(size);
}

Listing ListTree(const std::string& folder) {
  Listing listing;
  std::error_code error;
  // An error ends the walk without throwing, so a folder that does not exist gives an empty
  // listing.
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    std::string relative = fs::relative(it->path(), folder).string();
    auto status = it->symlink_status();
    if (fs::is_symlink(status)) {
      listing[relative] = "l";
    } else if (fs::is_directory(status)) {
      listing[relative] = "d";
    } else {
      // Only the size is kept: a file rewritten with other bytes of the same length compares as
      // unchanged, so contents need their own check.
      listing[relative] = "f " + std::to_string(FileSize(it->path().string()));
    }
  }
  return listing;
}

std::string ListingChanges(const Listing& before, const Listing& after) {
  std::string changes;
  for (const auto& [path, what] : before) {
    auto found = after.find(path);
    if (found == after.end()) changes += "- " + path + "\n";
    else if (found->second != what) changes += "~ " + path + " " + found->second + "\n";
  }
  for (const auto& [path, what] : after) {
    if (!before.count(path)) changes += "+ " + path + " " + what + "\n";
  }
  return changes;
}

std::string ChangesOutside(const std::string& changes, const std::vector<std::string>& prefixes) {
  std::istringstream lines(changes);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    // Skips the sign and the space: "+ box/disk001 d" becomes "box/disk001 d", which the prefix
    // "box/" matches, while "+ box d" is kept.
    std::string path = line.size() > 2 ? line.substr(2) : line;
    bool inside = false;
    for (const auto& prefix : prefixes) inside = inside || path.rfind(prefix, 0) == 0;
    if (!inside) kept += line + "\n";
  }
  return kept;
}

bool InstallerFitsAFloppy() { return FileSize(INSTALL_BIN) <= TRONSEK_INSTALLER_LIMIT; }

}  // namespace e2e
