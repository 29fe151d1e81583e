/*
 * Gives FAT12 tests two independent views of one image file: through the volume under test, and
 * through external command-line tools run in a shell. A test usually makes a blank image, mounts
 * it, and moves bytes in and out with the file helpers. It then lets the volume go and has the
 * tools read the same image. Contents and timestamps are reproducible, so both sides can be
 * compared byte for byte. Paths must be quoted before they enter a command line.
 */
#pragma once
// FAT12 volumes for tests: images in a temporary folder, mounted by our volume, and checked by
// tools nobody here wrote (fsck.fat from dosfstools, mdir/mtype/mcopy from mtools).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/linux/drives/fat12/volume.h"
#include "support/harness.h"
#include "support/memory_medium.h"

namespace fat12_test {

namespace fat12 = platform::fat12;

// status stays -1 when the shell could not be started or did not exit normally, so it never passes
// for an exit code of 0.
struct ToolResult {
  int status = -1;
  std::string output;
};

// Inside single quotes the shell takes everything literally except the quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'.
inline std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command line; its standard output and error together.
inline ToolResult Shell(const std::string& command) {
  ToolResult r;
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  // Reached only at the end of the output; closing earlier could kill a tool still writing.
  int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline bool HaveTools() {
  return Shell("command -v mdir && command -v mtype && command -v mcopy && test -x /usr/sbin/fsck.fat -o -n \"$(command -v fsck.fat)\"").status == 0;
}
// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would not
// end the test.
#define FAT12_SKIP_UNLESS_TOOLS() \
  if (!fat12_test::HaveTools()) GTEST_SKIP() << "mtools or dosfstools missing (scripts/setup-deps installs them)"

inline std::string Fsck(const std::string& image) { return "PATH=$PATH:/usr/sbin fsck.fat -n " + Quoted(image); }

// mtools on an image, without a configuration of the user's.
inline ToolResult Mtools(const std::string& tool, const std::string& image, const std::string& arguments) {
  return Shell("MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1 " + tool + " -i " + Quoted(image) + " " + arguments);
}

// A file that cannot be opened reads as empty, so a test can poll for one.
inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The size does not enter the sequence, so a shorter pattern is a prefix of a longer one with the
// same seed: Pattern(100, 1) begins Pattern(1536, 1).
inline std::string Pattern(std::size_t size, unsigned seed) {
  std::string out(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& c : out) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return out;
}

// Date in the high 16 bits, time in the low: years count from 1980 (46) and seconds in twos (21).
inline std::uint32_t FixedTime() { return (46u << 9 | 12u << 5 | 24u) << 16 | (13u << 11 | 37u << 5 | 21u); }  // 2026-12-24 13:37:42

// A temporary folder with image files in it.
struct Images {
  harness::TempDrives temp;
  std::string Path(const std::string& name) const { return temp.root + "/" + name; }

  std::string Blank(const std::string& name, const fat12::Geometry& geometry = fat12::k1440K) const {
    std::string path = Path(name);
    EXPECT_EQ(fat12::CreateImage(path, geometry), 0);
    return path;
  }

  // `expected` applies to mounting only; opening the image must succeed. The result can be null,
  // so callers check it.
  static std::unique_ptr<fat12::Volume> Mount(const std::string& path, std::uint8_t expected = 0) {
    std::unique_ptr<fat12::Medium> medium;
    EXPECT_EQ(fat12::OpenMedium(path, medium), 0) << path;
    std::unique_ptr<fat12::Volume> volume;
    std::string why;
    if (medium != nullptr) {
      EXPECT_EQ(fat12::Volume::Mount(std::move(medium), volume, &why), expected) << why;
    }
    if (volume != nullptr) volume->clock = FixedTime;
    return volume;
  }
};

// Writes `bytes` as a new file in blocks of `block` bytes; the error of the first write that fails.
inline std::uint8_t PutFile(fat12::Volume& v, const fat12::Volume::Path& path, const std::string& bytes, std::size_t block = 65535) {
  int file = -1;
  if (std::uint8_t e = v.Create(path, false, file); e != 0) return e;
  std::uint32_t at = 0;
  while (at < bytes.size()) {
    std::uint32_t count = static_cast<std::uint32_t>(std::min(block, bytes.size() - at)), done = 0;
    if (std::uint8_t e = v.Write(file, at, bytes.data() + at, count, done); e != 0) return e;
    // A full volume writes nothing without an error; this keeps the loop from running forever.
    if (done == 0) break;
    at += done;
  }
  return v.Close(file);
}

// Returns what was read before any error, with the open or read error in `error`; an empty result
// alone doesn't tell an empty file from a failure.
inline std::string GetFile(fat12::Volume& v, const fat12::Volume::Path& path, std::uint8_t* error = nullptr) {
  int file = -1;
  std::uint8_t e = v.Open(path, false, file);
  std::string out;
  std::uint32_t done = 0;
  char buffer[8192];
  while (e == 0 && (e = v.Read(file, static_cast<std::uint32_t>(out.size()), buffer, sizeof buffer, done)) == 0 && done > 0) {
    out.append(buffer, done);
  }
  if (file >= 0) v.Close(file);
  if (error != nullptr) *error = e;
  return out;
}

}  // namespace fat12_test
