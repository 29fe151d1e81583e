// Writes gathered into aligned 64 KiB pieces: what reaches the host file and when, positions and
// sizes with the carried bytes, and a failed piece retried.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/drives/write_gathering.h"

namespace {

using platform::host::GatheredWrites;
using platform::host::kPiece;

std::string Bytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (auto& c : bytes) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  return bytes;
}

struct TempFile {
  std::string path;
  int fd = -1;
  TempFile() {
    char name[] = "/tmp/tronsek-gather-XXXXXX";
    fd = ::mkstemp(name);
    path = name;
  }
  ~TempFile() {
    ::close(fd);
    ::unlink(path.c_str());
  }
  off_t HostSize() const {
    struct stat st {};
    ::fstat(fd, &st);
    return st.st_size;
  }
  std::string Contents() const {
    std::string bytes(static_cast<std::size_t>(HostSize()), '\0');
    EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    return bytes;
  }
};

TEST(WriteGathering, OnlyWholeAlignedPiecesReachTheFileUntilAFlush) {
  struct Case {
    const char* name;
    off_t start;                      // where the file stands before the first write
    std::vector<std::size_t> writes;  // sizes, one after the other
  };
  const Case kCases[] = {
      {"blocks of 65535 from 0", 0, {65535, 65535, 65535, 65535}},
      {"one byte short of a piece, then one", 0, {65535, 1}},
      {"from an unaligned resume point", 100000, {65535, 65535, 65535}},
      {"a write spanning two boundaries", 60000, {65535, 65535}},
      {"small writes", 10, {87, 1000, 3}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFile file;
    const std::string head = Bytes(static_cast<std::size_t>(c.start), 1);
    ASSERT_EQ(::pwrite(file.fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::lseek(file.fd, c.start, SEEK_SET), c.start);
    GatheredWrites gathered;
    std::string expected = head;
    unsigned seed = 2;
    for (std::size_t size : c.writes) {
      const std::string bytes = Bytes(size, seed++);
      ASSERT_EQ(gathered.Write(file.fd, bytes.data(), bytes.size()), 0);
      expected += bytes;
      const auto logical = static_cast<off_t>(expected.size());
      EXPECT_EQ(gathered.Position(file.fd), logical);
      EXPECT_EQ(gathered.SizeWith(file.HostSize()), logical);
      // On the host: the start, then only up to the last piece boundary passed.
      const off_t boundary = logical / static_cast<off_t>(kPiece) * static_cast<off_t>(kPiece);
      EXPECT_EQ(file.HostSize(), std::max(c.start, boundary));
      EXPECT_EQ(static_cast<off_t>(gathered.carried()), logical - std::max(c.start, boundary));
    }
    ASSERT_EQ(gathered.Flush(file.fd), 0);
    EXPECT_EQ(gathered.carried(), 0u);
    EXPECT_TRUE(file.Contents() == expected);
    EXPECT_EQ(gathered.Position(file.fd), static_cast<off_t>(expected.size()));
    gathered.Release();
  }
}

TEST(WriteGathering, AFailedPieceFailsTheWriteThatMadeItDueAndItsRetryWritesTheSameBytes) {
  TempFile file;
  GatheredWrites gathered;
  const std::string first = Bytes(kPiece - 1, 3), second = Bytes(65535, 4);
  ASSERT_EQ(gathered.Write(file.fd, first.data(), first.size()), 0);  // all carried
  // The piece the second block completes cannot be written (a handle that takes no writes).
  const int readOnly = ::open(file.path.c_str(), O_RDONLY);
  EXPECT_EQ(gathered.Write(readOnly, second.data(), second.size()), EBADF);
  ::close(readOnly);
  EXPECT_EQ(gathered.carried(), first.size()) << "the earlier block is still carried, the failed one is not";
  EXPECT_EQ(gathered.Position(file.fd), static_cast<off_t>(first.size()));
  EXPECT_EQ(file.HostSize(), 0);
  // The block again, as a retry does after seeking back to its start.
  ASSERT_EQ(gathered.Write(file.fd, second.data(), second.size()), 0);
  ASSERT_EQ(gathered.Flush(file.fd), 0);
  EXPECT_TRUE(file.Contents() == first + second);
  gathered.Release();
}

// A cut at a position the file was sent back to: the carried bytes past it are dropped, never
// written (so a medium that could not take them does not fail the cut), those before it reach the
// file, and the file ends there.
TEST(WriteGathering, ACutDropsTheCarriedBytesPastItUnwritten) {
  const std::string bytes = Bytes(kPiece + 3 * 65535, 9);
  struct Case {
    const char* name;
    off_t at;
    bool refusing;  // through a handle that takes no writes: nothing may need writing
  };
  const Case kCases[] = {
      {"at the carried bytes' start", static_cast<off_t>(kPiece), true},
      {"inside the written piece", 1000, true},
      {"inside the carried bytes", static_cast<off_t>(kPiece + 70000), false},
      {"at their end", static_cast<off_t>(bytes.size()), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFile file;
    GatheredWrites gathered;
    for (std::size_t at = 0; at < bytes.size(); at += 65535) {
      ASSERT_EQ(gathered.Write(file.fd, bytes.data() + at, std::min<std::size_t>(65535, bytes.size() - at)), 0);
    }
    ASSERT_EQ(gathered.Seek(file.fd, c.at), 0);
    EXPECT_EQ(gathered.Position(file.fd), c.at);
    if (c.refusing) {
      const int readOnly = ::open(file.path.c_str(), O_RDONLY);
      EXPECT_EQ(gathered.Cut(readOnly), EINVAL) << "a write would have failed first, with EBADF";
      ::close(readOnly);
      EXPECT_EQ(gathered.carried(), 0u) << "the bytes past the cut are gone";
      ASSERT_EQ(::ftruncate(file.fd, c.at), 0);
    } else {
      ASSERT_EQ(gathered.Cut(file.fd), 0);
      EXPECT_EQ(::lseek(file.fd, 0, SEEK_CUR), c.at);
    }
    EXPECT_EQ(gathered.carried(), 0u);
    EXPECT_TRUE(file.Contents() == bytes.substr(0, static_cast<std::size_t>(c.at)));
    gathered.Release();
  }
}

// Under a file size limit, bytes that could not be written later are not carried: the write that
// crosses the limit fails, and every byte of the writes before it is in the file.
TEST(WriteGathering, AWriteNearTheSizeLimitGoesOutWhole) {
  const std::string bytes = Bytes(10 * 65535, 10);
  const off_t limit = static_cast<off_t>(kPiece + 3 * 65535 + 100);
  TempFile file;
  GatheredWrites gathered;
  rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limited = before;
  limited.rlim_cur = static_cast<rlim_t>(limit);
  auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::size_t accepted = 0;
  int refused = 0;
  for (std::size_t at = 0; at < bytes.size() && refused == 0; at += 65535) {
    refused = gathered.Write(file.fd, bytes.data() + at, 65535);
    if (refused == 0) accepted += 65535;
  }
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(refused, EFBIG);
  EXPECT_EQ(accepted, static_cast<std::size_t>(limit) / 65535 * 65535);
  EXPECT_EQ(gathered.carried(), 0u) << "nothing of the accepted writes waits";
  EXPECT_EQ(gathered.Position(file.fd), static_cast<off_t>(accepted));
  EXPECT_TRUE(file.Contents().substr(0, accepted) == bytes.substr(0, accepted));
  gathered.Release();
}

// Space reserved for each piece as it goes out: a file written whole keeps nothing past its end,
// and neither does one whose piece failed after its space was taken, once the reserve is given
// back. (The failure: a file size limit, which refuses the write but not the reservation.)
TEST(WriteGathering, SpaceReservedForEachPieceIsNeverLeftPastTheEnd) {
  auto allocatedPastEnd = [](int fd) {
    struct stat st {};
    ::fstat(fd, &st);
    return st.st_blocks * 512 > (st.st_size + 4095) / 4096 * 4096;
  };
  const std::string bytes = Bytes(3 * kPiece + 5000, 8);
  {
    TempFile file;
    GatheredWrites gathered;
    gathered.ReservePieces();
    for (std::size_t at = 0; at < bytes.size(); at += 65535) {
      ASSERT_EQ(gathered.Write(file.fd, bytes.data() + at, std::min<std::size_t>(65535, bytes.size() - at)), 0);
    }
    ASSERT_EQ(gathered.Flush(file.fd), 0);
    ASSERT_EQ(gathered.GiveBackReserve(file.fd), 0);
    EXPECT_TRUE(file.Contents() == bytes);
    EXPECT_FALSE(allocatedPastEnd(file.fd));
    gathered.Release();
  }
  TempFile file;
  GatheredWrites gathered;
  gathered.ReservePieces();
  ASSERT_EQ(gathered.Write(file.fd, bytes.data(), kPiece), 0);
  rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limited = before;
  limited.rlim_cur = kPiece + 1000;
  auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const int refused = gathered.Write(file.fd, bytes.data() + kPiece, kPiece);
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(refused, EFBIG);
  ASSERT_EQ(gathered.GiveBackReserve(file.fd), 0);
  EXPECT_FALSE(allocatedPastEnd(file.fd));
  gathered.Release();
}

// Bytes written in place are not copied: the carried ones stay where they were written, a block
// right after them goes out with them in one stretch, and whatever happens to the place in
// between (a move, a setting aside, a copying write, a refused piece) the file gets the bytes.
TEST(WriteGathering, BytesWrittenInPlaceReachTheFileWhereverTheNextBlockLies) {
  enum Step { kJoined, kElsewhere, kMoved, kSetAside, kCopied, kRefused };
  struct Case {
    const char* name;
    std::vector<Step> steps;  // a 65535-byte block each (kCopied: 300 bytes by copy)
  };
  constexpr std::size_t kBlock = 65535;
  // Runs of blocks long enough for pieces to fall due in them.
  const std::vector<Step> run(kPiece / kBlock + 1, kJoined), away(kPiece / kBlock + 2, kElsewhere);
  const std::vector<Step> allButOne(kPiece / kBlock, kJoined);  // the next block completes a piece
  auto join = [](std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const Case kCases[] = {
      {"each block after the carried bytes", join({run, run})},
      {"each block somewhere else", away},
      {"the carried bytes moved before the next block", join({run, {kMoved}, run})},
      {"set aside, then a block after where they were", join({run, {kSetAside}, run})},
      {"a copying write between blocks in place", join({run, {kCopied}, run, {kCopied, kElsewhere}})},
      {"a refused piece, then the same block again", join({allButOne, {kRefused}, run})},
  };

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFile file;
    GatheredWrites gathered;
    std::vector<std::uint8_t> memory(8 * kPiece);
    std::uint8_t* next = memory.data() + 100;  // where a joined block goes
    std::string expected;
    unsigned seed = 5;
    for (Step step : c.steps) {
      const std::string bytes = Bytes(step == kCopied ? 300 : kBlock, seed++);
      if (step == kCopied) {
        ASSERT_EQ(gathered.Write(file.fd, bytes.data(), bytes.size()), 0);
        expected += bytes;
        continue;
      }
      if (step == kMoved && gathered.InPlace()) {
        gathered.MoveTail(memory.data() + 7);
        next = gathered.TailEnd();
      }
      if (step == kSetAside) {
        std::uint8_t* was = gathered.TailStart();
        gathered.SetAside();
        EXPECT_FALSE(gathered.InPlace());
        std::memset(was, 0xEE, gathered.carried());  // the place is reused
      }
      if (gathered.InPlace() && step != kElsewhere) next = gathered.TailEnd();
      // Elsewhere: in turn in one of three places away from the carried bytes, as a ring does.
      std::uint8_t* at = step == kElsewhere ? memory.data() + (2 + seed % 3 * 2) * kPiece + seed : next;
      std::memcpy(at, bytes.data(), bytes.size());
      if (step == kRefused) {
        const int readOnly = ::open(file.path.c_str(), O_RDONLY);
        const std::size_t before = gathered.carried();
        EXPECT_NE(gathered.WriteInPlace(readOnly, at, bytes.size()), 0);
        ::close(readOnly);
        EXPECT_EQ(gathered.carried(), before);
        continue;  // not written: the next step writes its own block there
      }
      ASSERT_EQ(gathered.WriteInPlace(file.fd, at, bytes.size()), 0);
      expected += bytes;
      EXPECT_EQ(gathered.Position(file.fd), static_cast<off_t>(expected.size()));
      if (gathered.InPlace()) {
        EXPECT_TRUE(gathered.TailEnd() == at + bytes.size()) << "the carried bytes are the block's own, not a copy";
      }
      next = at + bytes.size();
    }
    ASSERT_EQ(gathered.Flush(file.fd), 0);
    EXPECT_TRUE(file.Contents() == expected);
    gathered.Release();
  }
}

}  // namespace
