// The FAT12 volume as DOS would leave it: what fsck.fat and mtools make of our images, what we
// make of theirs, names, errors, allocation and the fill to the last cluster.
#include <signal.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "fat12_fixture.h"

namespace {

using namespace fat12_test;
using Path = fat12::Volume::Path;

// freeBytes is what an empty floppy of this geometry must report, whether our code or mformat made
// it.
struct GeometryCase {
  const char* name;
  fat12::Geometry geometry;
  std::int64_t freeBytes;
  const char* mtoolsFormat;  // the same floppy made by mformat
};

TEST(Fat12Volume, BlankFloppiesOfEachSizeAreCleanAndFreeAsDosCountsThem) {
  FAT12_SKIP_UNLESS_TOOLS();
  Images images;
  // For 1440k: 2880 sectors less 1 boot sector, two FATs of 9 and a root of 224 entries of 32
  // bytes (14 sectors) leave 2847 clusters of 512 bytes, which is 1457664.
  const GeometryCase cases[] = {
      {"720k", fat12::k720K, 730112, "-f 720"},
      {"1200k", fat12::k1200K, 1213952, "-f 1200"},
      {"1440k", fat12::k1440K, 1457664, "-f 1440"},
      {"2880k", fat12::k2880K, 2931712, "-f 2880"},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string ours = images.Blank(std::string(c.name) + ".img", c.geometry);
    EXPECT_EQ(ReadAll(ours).size(), std::size_t{c.geometry.totalSectors} * 512);
    ToolResult check = Shell(Fsck(ours));
    EXPECT_EQ(check.status, 0) << check.output;
    auto volume = Images::Mount(ours);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->FreeBytes(), c.freeBytes);
    EXPECT_FALSE(volume->damaged());
    // mformat's floppy of the same size: the same free space, as both follow the DOS layout.
    std::string theirs = images.Path(std::string("m") + c.name + ".img");
    ASSERT_EQ(Mtools("mformat", theirs, std::string("-C ") + c.mtoolsFormat + " ::").status, 0);
    auto other = Images::Mount(theirs);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->FreeBytes(), c.freeBytes);
  }
  // The standard 1.44 MB floppy, field by field.
  std::string boot = ReadAll(images.Path("1440k.img")).substr(0, 512);
  // The step through unsigned char matters where char is signed: 0xF0 would otherwise turn
  // negative and then into a huge unsigned value. word puts the low byte first, as the boot sector
  // stores its numbers.
  auto byte = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(boot[at])); };
  auto word = [&](std::size_t at) { return byte(at) | byte(at + 1) << 8; };
  EXPECT_EQ(word(11), 512u);
  EXPECT_EQ(byte(13), 1u);
  EXPECT_EQ(word(14), 1u);
  EXPECT_EQ(byte(16), 2u);
  EXPECT_EQ(word(17), 224u);
  EXPECT_EQ(word(19), 2880u);
  EXPECT_EQ(byte(21), 0xF0u);
  EXPECT_EQ(word(22), 9u);
  EXPECT_EQ(word(24), 18u);
  EXPECT_EQ(word(26), 2u);
  EXPECT_EQ(byte(38), 0x29u);
  EXPECT_EQ(word(510), 0xAA55u);
  // Two serials taken one right after the other must still differ, or floppies made in quick
  // succession could not be told apart by them.
  EXPECT_NE(fat12::NewSerial(), fat12::NewSerial());
}

// The floppies' files in a folder, sorted.
std::vector<std::string> Disks(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("disk")) names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Fat12Volume, TheNextBlankOfABoxIsMadeAheadAndOnlyTakesItsNameWhenAskedFor) {
  FAT12_SKIP_UNLESS_TOOLS();
  Images images;
  auto blank = [&](const std::string& name, const std::string& next) {
    return fat12::CreateImageAhead(images.Path(name), fat12::k1440K, images.Path(next));
  };
  ASSERT_EQ(blank("disk001.img", "disk002.img"), 0);
  ASSERT_EQ(blank("disk002.img", "disk003.img"), 0);  // the one made ahead
  WriteAll(images.Path("disk004.img"), "another program's");
  ASSERT_EQ(blank("disk003.img", "disk004.img"), 0);  // nothing made ahead over a file that is there
  EXPECT_EQ(blank("disk004.img", "disk005.img"), EEXIST);
  EXPECT_EQ(ReadAll(images.Path("disk004.img")), "another program's");
  ASSERT_EQ(blank("disk007.img", "disk008.img"), 0);  // not the one made ahead: made then and there
  fat12::DropImageAhead();
  // Only what was asked for has a floppy's name, and the blank made ahead is gone with the box.
  EXPECT_EQ(Disks(images.temp.root), (std::vector<std::string>{"disk001.img", "disk002.img", "disk003.img", "disk004.img", "disk007.img"}));
  std::set<std::uint32_t> serials;
  for (const char* made : {"disk001.img", "disk002.img", "disk003.img", "disk007.img"}) {
    SCOPED_TRACE(made);
    ToolResult check = Shell(Fsck(images.Path(made)));
    EXPECT_EQ(check.status, 0) << check.output;
    auto volume = Images::Mount(images.Path(made));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->FreeBytes(), 1457664);
    serials.insert(volume->serial());
  }
  EXPECT_EQ(serials.size(), 4u) << "two blanks with one serial number";
}

// A blank made ahead that is removed before it takes its name (a clean-up of the folder) is
// made again when asked for: the floppy is there, never a floppy the box says is missing.
TEST(Fat12Volume, ABlankMadeAheadAndRemovedIsMadeAgainWhenAskedFor) {
  FAT12_SKIP_UNLESS_TOOLS();
  Images images;
  struct statfs fs {};
  if (::statfs(images.temp.root.c_str(), &fs) != 0 || fs.f_type == TMPFS_MAGIC) GTEST_SKIP() << "no blank is made ahead in memory";
  ASSERT_EQ(fat12::CreateImageAhead(images.Path("disk001.img"), fat12::k1440K, images.Path("disk002.img")), 0);
  const std::string making = images.Path("disk002.img." + std::to_string(::getpid()) + ".new");
  // Once its boot sector is written, its maker holds it open to the end.
  for (std::string made; made.size() < 512 || made.compare(510, 2, "\x55\xAA") != 0;) made = ReadAll(making).substr(0, 512);
  std::filesystem::remove(making);
  ASSERT_EQ(fat12::CreateImageAhead(images.Path("disk002.img"), fat12::k1440K, ""), 0);
  fat12::DropImageAhead();
  ToolResult check = Shell(Fsck(images.Path("disk002.img")));
  EXPECT_EQ(check.status, 0) << check.output;
}

// Signals sent to the process reach the thread that draws the screen, never the maker of a
// blank: the handlers that give the terminal back must not run beside a frame being drawn.
TEST(Fat12Volume, TheMakerOfABlankAheadTakesNoSignal) {
  Images images;
  auto name = [&](int n) {
    char made[16];
    std::snprintf(made, sizeof made, "disk%03d.img", n);
    return images.Path(made);
  };
  // The mask of a running maker, read from /proc; none while none is seen.
  auto makerMask = []() -> std::optional<unsigned long long> {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::ifstream status(task.path() / "status");
      std::string line, threadName;
      unsigned long long blocked = 0;
      while (std::getline(status, line)) {
        if (line.starts_with("Name:")) threadName = line.substr(line.find_first_not_of(" \t", 5));
        if (line.starts_with("SigBlk:")) blocked = std::stoull(line.substr(7), nullptr, 16);
      }
      if (threadName == "blank ahead") return blocked;
    }
    return std::nullopt;
  };
  std::optional<unsigned long long> seen;
  for (int n = 1; n < 400 && !seen; ++n) {
    ASSERT_EQ(fat12::CreateImageAhead(name(n), fat12::k1440K, name(n + 1)), 0);
    seen = makerMask();
  }
  fat12::DropImageAhead();
  if (!seen) GTEST_SKIP() << "no blank was still being made when looked for";
  for (int signalNumber : {SIGHUP, SIGINT, SIGTERM, SIGWINCH, SIGCONT, SIGTSTP}) {
    EXPECT_NE(*seen >> (signalNumber - 1) & 1, 0u) << "signal " << signalNumber << " may reach the maker";
  }
}

TEST(Fat12Volume, FilesAndFoldersWeWriteAreWhatMtoolsAndFsckSee) {
  FAT12_SKIP_UNLESS_TOOLS();
  Images images;
  std::string image = images.Blank("a.img");
  // The sizes sit on the edges of a 512-byte cluster: none, one byte, exactly one cluster, one
  // byte more, and a file of many clusters.
  const std::pair<std::string, std::size_t> files[] = {
      {"empty.txt", 0}, {"one.bin", 1}, {"cluster.bin", 512}, {"cluster1.bin", 513}, {"big.000", 300000}};
  {
    // The volume lives only in this block, so it is gone before fsck.fat and mtools open the same
    // image file.
    auto v = Images::Mount(image);
    ASSERT_NE(v, nullptr);
    // Blocks of 4000 bytes are no multiple of 512, so later writes start in the middle of a
    // cluster. The size doubles as the seed, which lets the checks below rebuild each content from
    // the table.
    for (const auto& [name, size] : files) ASSERT_EQ(PutFile(*v, {name}, Pattern(size, static_cast<unsigned>(size)), 4000), 0) << name;
    ASSERT_EQ(v->MakeDirectory({"jeux"}), 0);
    ASSERT_EQ(v->MakeDirectory({"jeux", "sauve"}), 0);
    // More entries than one cluster of the folder holds: it grows by a cluster.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(PutFile(*v, {"jeux", "f" + std::to_string(i)}, "x" + std::to_string(i)), 0);
    // The folders were made in lower case and are found here in upper case. The é (82) is stored
    // as É (90), the spelling under which the file is read back below.
    ASSERT_EQ(PutFile(*v, {"JEUX", "SAUVE", "\x82t\x82.dat"}, "accent"), 0);  // été, cp437
  }
  ToolResult check = Shell(Fsck(image));
  EXPECT_EQ(check.status, 0) << check.output;
  ToolResult listing = Mtools("mdir", image, "-a ::");
  ASSERT_EQ(listing.status, 0) << listing.output;
  // mdir prints the name padded to eight characters and then the extension without a dot, hence
  // the wide gaps in these strings.
  EXPECT_NE(listing.output.find("BIG      000    300000"), std::string::npos) << listing.output;
  EXPECT_NE(listing.output.find("EMPTY    TXT         0"), std::string::npos) << listing.output;
  EXPECT_NE(listing.output.find("JEUX         <DIR>"), std::string::npos) << listing.output;
  EXPECT_NE(listing.output.find("2026-12-24  13:37"), std::string::npos) << listing.output;
  for (const auto& [name, size] : files) {
    ToolResult content = Mtools("mtype", image, "::" + name);
    EXPECT_TRUE(content.output == Pattern(size, static_cast<unsigned>(size))) << name << ": " << content.output.size();
  }
  EXPECT_EQ(Mtools("mtype", image, "::JEUX/F19").output, "x19");
  ToolResult nested = Mtools("mdir", image, "-b ::JEUX/SAUVE");
  EXPECT_NE(nested.output.find("::/JEUX/SAUVE/"), std::string::npos) << nested.output;

  // Read back by a fresh mount: the names as stored, their sizes and first clusters.
  auto v = Images::Mount(image);
  ASSERT_NE(v, nullptr);
  std::vector<fat12::Entry> root;
  ASSERT_EQ(v->List({}, root), 0);
  // Five files and JEUX, listed in the order they were made, as the root was empty and its entries
  // are filled from the start.
  ASSERT_EQ(root.size(), 6u);
  EXPECT_EQ(root[0].name, "EMPTY.TXT");
  // An empty file owns no cluster and stores 0. The first cluster of the data area has number 2,
  // so the one-byte file after it starts there.
  EXPECT_EQ(root[0].firstCluster, 0);
  EXPECT_EQ(root[1].firstCluster, 2);  // first free from the start
  EXPECT_EQ(root[2].firstCluster, 3);
  EXPECT_EQ(root[5].name, "JEUX");
  EXPECT_EQ(root[5].attributes, fat12::kDirectoryAttribute);
  EXPECT_EQ(root[1].date, FixedTime() >> 16);
  EXPECT_EQ(root[1].time, FixedTime() & 0xFFFF);
  EXPECT_EQ(GetFile(*v, {"jeux", "sauve", "\x90T\x90.DAT"}), "accent");
  Path stored;
  EXPECT_EQ(v->FindDirectory({"jeux", "sauve"}, stored), 0);
  EXPECT_EQ(stored, (Path{"JEUX", "SAUVE"}));
  // The clusters in order: the five files take 0, 1, 1, 2 and 586 (300000 / 512 rounded up). JEUX
  // takes 2, since 21 entries plus "." and ".." exceed the 16 that fit in one. Then come 1 for
  // SAUVE, 20 for the small files and 1 for the accented one.
  EXPECT_EQ(v->FreeBytes(), 1457664 - 512 * (0 + 1 + 1 + 2 + 586 + 2 + 1 + 20 + 1));
}

TEST(Fat12Volume, ReadsImagesMadeByMkfsAndMformatWithFilesCopiedByMcopy) {
  FAT12_SKIP_UNLESS_TOOLS();
  Images images;
  const std::string data = Pattern(200000, 3);
  WriteAll(images.Path("source.bin"), data);
  WriteAll(images.Path("a long name.txt"), "long");
  const std::string makers[] = {"PATH=$PATH:/usr/sbin mkfs.fat -C " + Quoted(images.Path("mkfs.img")) + " 1440",
                                "MTOOLSRC=/dev/null mformat -C -f 1440 -i " + Quoted(images.Path("mformat.img")) + " ::"};
  const char* names[] = {"mkfs.img", "mformat.img"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    std::string image = images.Path(names[i]);
    ASSERT_EQ(Shell(makers[i]).status, 0);
    ASSERT_EQ(Mtools("mmd", image, "::DIR").status, 0);
    ASSERT_EQ(Mtools("mcopy", image, Quoted(images.Path("source.bin")) + " ::DIR/SOURCE.BIN").status, 0);
    // The name does not fit 8.3, so mcopy stores a short alias for it and keeps the long name in
    // extra directory entries beside it.
    ASSERT_EQ(Mtools("mcopy", image, Quoted(images.Path("a long name.txt")) + " ::").status, 0);
    {
      auto v = Images::Mount(image);
      ASSERT_NE(v, nullptr);
      EXPECT_TRUE(GetFile(*v, {"dir", "source.bin"}) == data);
      std::vector<fat12::Entry> root;
      ASSERT_EQ(v->List({}, root), 0);
      ASSERT_EQ(root.size(), 2u);  // the long name's parts are not entries
      // The alias is taken from the listing and not written out here, so the test does not depend
      // on how mcopy forms it. DIR was made first, which puts the file at index 1.
      EXPECT_EQ(GetFile(*v, {root[1].name}), "long");
      // Deleting the file also deletes its long name, so no orphaned part is left.
      EXPECT_EQ(v->Delete({root[1].name}), 0);
      EXPECT_EQ(PutFile(*v, {"dir", "more.txt"}, "more"), 0);
    }
    // Our delete and our new file are both in the image by now, so this judges our changes on a
    // floppy that another program laid out.
    ToolResult check = Shell(Fsck(image));
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(Mtools("mtype", image, "::DIR/MORE.TXT").output, "more");
  }
}

TEST(Fat12Volume, FillsToTheLastClusterThenWritesShort) {
  FAT12_SKIP_UNLESS_TOOLS();
  Images images;
  std::string image = images.Blank("full.img");
  // A thousand bytes more than an empty floppy holds, so the loop below ends because the floppy is
  // full and not because the data ran out.
  const std::string data = Pattern(1457664 + 1000, 9);
  {
    auto v = Images::Mount(image);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(PutFile(*v, {"small.txt"}, "hello"), 0);
    int file = -1;
    ASSERT_EQ(v->Create({"rest.bin"}, false, file), 0);
    std::uint32_t at = 0, done = 0;
    while (true) {
      // 65535 is the largest count a 16-bit DOS write can ask for, and being odd it makes nearly
      // all the writes start inside a cluster.
      std::uint32_t count = std::min<std::uint32_t>(65535, static_cast<std::uint32_t>(data.size() - at));
      ASSERT_EQ(v->Write(file, at, data.data() + at, count, done), 0);
      at += done;
      if (done < count) break;  // a full floppy: short, without an error, as DOS does
    }
    // small.txt holds one cluster, which leaves 1457152 bytes. After 22 full writes (1441770
    // bytes) the last one asks for 16894 and gets 15382.
    EXPECT_EQ(at, 1457664u - 512u);
    EXPECT_EQ(v->FreeBytes(), 0);
    // The file ends exactly on a cluster boundary, so even one byte would need a new cluster. The
    // answer is again success with nothing written.
    EXPECT_EQ(v->Write(file, at, "x", 1, done), 0);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(v->Close(file), 0);
    // A folder needs a cluster of its own from the start, and unlike a write it cannot be done in
    // part, so here the full floppy is an error.
    EXPECT_EQ(v->MakeDirectory({"none"}), 5);
  }
  ToolResult check = Shell(Fsck(image));
  EXPECT_EQ(check.status, 0) << check.output;
  // All clusters are in use: 1 for small.txt and 2846 for rest.bin.
  EXPECT_NE(check.output.find("2847/2847 clusters"), std::string::npos) << check.output;
  EXPECT_TRUE(Mtools("mtype", image, "::REST.BIN").output == data.substr(0, 1457664 - 512));
}

TEST(Fat12Volume, GapsReadAsZerosAndTruncationGivesClustersBack) {
  FAT12_SKIP_UNLESS_TOOLS();
  Images images;
  std::string image = images.Blank("cut.img");
  {
    auto v = Images::Mount(image);
    ASSERT_NE(v, nullptr);
    int file = -1;
    std::uint32_t done = 0, size = 0;
    ASSERT_EQ(v->Create({"data.bin"}, false, file), 0);
    ASSERT_EQ(v->Write(file, 0, "head", 4, done), 0);
    // Four bytes at offset 2000 make the size 2004, which takes four clusters, so the gap uses up
    // space as well.
    ASSERT_EQ(v->Write(file, 2000, "tail", 4, done), 0);  // past the end: the gap is zeros
    ASSERT_EQ(v->Size(file, size), 0);
    EXPECT_EQ(size, 2004u);
    EXPECT_EQ(v->FreeBytes(), 1457664 - 4 * 512);
    // 600 bytes need two clusters, and the other two are free at once, while the file is still
    // open.
    ASSERT_EQ(v->Truncate(file, 600), 0);
    EXPECT_EQ(v->FreeBytes(), 1457664 - 2 * 512);
    ASSERT_EQ(v->Truncate(file, 1100), 0);  // grown again: with zeros, not the old tail
    ASSERT_EQ(v->Close(file), 0);
    // 4 bytes of "head" and 1096 zeros make the 1100 bytes of the last Truncate.
    std::string expected = "head" + std::string(1096, '\0');
    EXPECT_TRUE(GetFile(*v, {"DATA.BIN"}) == expected);
    // Created over: emptied, its clusters free again; a second handle sees the new size.
    int other = -1;
    ASSERT_EQ(v->Open({"data.bin"}, false, other), 0);
    // The file is open through other while it is created over. Both handles must share one size
    // and one chain, or other would go on reading clusters that are already free.
    ASSERT_EQ(v->Create({"data.bin"}, false, file), 0);
    ASSERT_EQ(v->Size(other, size), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(v->Delete({"data.bin"}), 5);  // open files are not deleted under their handles
    ASSERT_EQ(v->Write(file, 0, "new", 3, done), 0);
    char buffer[8] = {};
    // Eight bytes are asked for and three exist: the read is short and without an error, and it
    // sees what was written through the other handle.
    ASSERT_EQ(v->Read(other, 0, buffer, 8, done), 0);
    EXPECT_EQ(std::string(buffer, done), "new");
    EXPECT_EQ(v->Close(file), 0);
    EXPECT_EQ(v->Close(other), 0);
    // The first close gave the handle up, so the second finds an invalid one.
    EXPECT_EQ(v->Close(other), 6);
    EXPECT_EQ(v->FreeBytes(), 1457664 - 512);
  }
  ToolResult check = Shell(Fsck(image));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(Mtools("mtype", image, "::DATA.BIN").output, "new");
}

// Files written turn about share the volume's clusters run by run: each block must go on along
// its own chain, and a cluster given back by a cut or a delete is the first one taken again.
TEST(Fat12Volume, FilesWrittenTurnAboutKeepTheirOwnChains) {
  FAT12_SKIP_UNLESS_TOOLS();
  Images images;
  std::string image = images.Blank("turns.img");
  const std::string a = Pattern(300000, 3), b = Pattern(200000, 4);
  {
    auto v = Images::Mount(image);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(PutFile(*v, {"first.tmp"}, Pattern(5000, 5)), 0);  // clusters 2-11, given back below
    int fa = -1, fb = -1;
    ASSERT_EQ(v->Create({"a.bin"}, false, fa), 0);
    ASSERT_EQ(v->Create({"b.bin"}, false, fb), 0);
    std::uint32_t pa = 0, pb = 0, done = 0;
    while (pa < a.size()) {
      const std::uint32_t count = std::min<std::uint32_t>(1500, static_cast<std::uint32_t>(a.size() - pa));
      ASSERT_EQ(v->Write(fa, pa, a.data() + pa, count, done), 0);
      ASSERT_EQ(done, count);
      pa += count;
      if (pb < b.size()) {
        const std::uint32_t part = std::min<std::uint32_t>(1000, static_cast<std::uint32_t>(b.size() - pb));
        ASSERT_EQ(v->Write(fb, pb, b.data() + pb, part, done), 0);
        ASSERT_EQ(done, part);
        pb += part;
      }
      if (pa == 150000) {  // b cut back and its tail written again in one piece
        ASSERT_EQ(v->Truncate(fb, 50000), 0);
        ASSERT_EQ(v->Write(fb, 50000, b.data() + 50000, pb - 50000, done), 0);
        ASSERT_EQ(done, pb - 50000);
      }
    }
    // Read back from the end to the start, and from the middle on: the cursor goes both ways.
    std::string back(a.size(), '\0');
    for (std::uint32_t at = static_cast<std::uint32_t>(a.size()); at > 0;) {
      const std::uint32_t count = std::min<std::uint32_t>(at, 7000);
      at -= count;
      ASSERT_EQ(v->Read(fa, at, back.data() + at, count, done), 0);
      ASSERT_EQ(done, count);
    }
    EXPECT_TRUE(back == a);
    ASSERT_EQ(v->Close(fa), 0);
    ASSERT_EQ(v->Close(fb), 0);
    EXPECT_TRUE(GetFile(*v, {"B.BIN"}) == b);
    const std::int64_t free = v->FreeBytes();
    ASSERT_EQ(v->Delete({"first.tmp"}), 0);
    EXPECT_EQ(v->FreeBytes(), free + 10 * 512);
    ASSERT_EQ(PutFile(*v, {"late.txt"}, "late"), 0);
    std::vector<fat12::Entry> entries;
    ASSERT_EQ(v->List({}, entries), 0);
    auto late = std::find_if(entries.begin(), entries.end(), [](const fat12::Entry& e) { return e.name == "LATE.TXT"; });
    ASSERT_NE(late, entries.end());
    EXPECT_EQ(late->firstCluster, 2) << "a cluster given back is the first one taken again";
  }
  ToolResult check = Shell(Fsck(image));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_TRUE(Mtools("mtype", image, "::A.BIN").output == a);
  EXPECT_TRUE(Mtools("mtype", image, "::B.BIN").output == b);
}

TEST(Fat12Volume, NamesAreStoredAsDosStoresThem) {
  struct NameCase {
    const char* given;
    const char* packed;  // nullptr: DOS cannot store it
  };
  // Packed names are 8 characters and 3 of extension, padded with spaces and without the dot. E5
  // in the first byte marks a deleted entry, so a name that starts with it is stored with 05
  // instead. Accented letters go to upper case within cp437: 87 becomes 80, and 81 becomes 9A.
  // Literals are split after an escape such as \x87 because a following a would count as another
  // hex digit.
  const NameCase cases[] = {
      {"readme.txt", "README  TXT"}, {"A", "A          "},     {"LISEZMOI.", "LISEZMOI   "},
      {"x.a", "X       A  "},        {"\x87" "a.\x81", "\x80" "A      \x9A  "}, {"\xE5mu", "\x05MU        "},
      {"12345678.123", "12345678123"}, {"~1", "~1         "},
      {"toolongname", nullptr},       {"a.long", nullptr},     {"a.b.c", nullptr}, {"", nullptr},
      {".txt", nullptr},              {"a b", nullptr},        {"a+b", nullptr},   {"a[1]", nullptr},
      {"a;b", nullptr},               {"x\x01", nullptr},      {"a=b", nullptr},   {"a,b", nullptr},
  };
  for (const NameCase& c : cases) {
    std::uint8_t packed[11];
    bool ok = fat12::PackName(c.given, packed);
    EXPECT_EQ(ok, c.packed != nullptr) << c.given;
    if (ok && c.packed != nullptr) {
      // The length is given because packed has no terminating NUL.
      EXPECT_EQ(std::string(reinterpret_cast<char*>(packed), 11), c.packed) << c.given;
    }
  }
  // The way back: 05 turns into E5 again, and the padding disappears from both parts, even from a
  // two-letter extension.
  const std::uint8_t stored[11] = {0x05, 'M', 'U', ' ', ' ', ' ', ' ', ' ', 'T', 'X', ' '};
  EXPECT_EQ(fat12::UnpackName(stored), "\xE5MU.TX");
}

TEST(Fat12Volume, ErrorsAreTheOnesDosGives) {
  Images images;
  std::string image = images.Blank("errors.img");
  auto v = Images::Mount(image);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(PutFile(*v, {"file.txt"}, "x"), 0);
  ASSERT_EQ(v->MakeDirectory({"dir"}), 0);
  int file = -1;
  struct Case {
    const char* what;
    std::uint8_t got, expected;
  };
  Path stored;
  std::vector<fat12::Entry> entries;
  // The calls run while the table is being filled, from top to bottom, and the loop below only
  // compares. The codes are 2 for a missing file, 3 for a missing path, 5 for access denied, 6 for
  // an invalid handle and 80 for a file that exists. A name that cannot be stored is simply not
  // found when opened (2), but a bad path when created (3).
  const Case cases[] = {
      {"open missing", v->Open({"none.txt"}, false, file), 2},
      {"open in missing folder", v->Open({"nodir", "a.txt"}, false, file), 3},
      {"open through a file", v->Open({"file.txt", "a.txt"}, false, file), 3},
      {"open a folder", v->Open({"dir"}, false, file), 5},
      {"open the root", v->Open({}, false, file), 5},
      {"open a name DOS cannot hold", v->Open({"toolongname.txt"}, false, file), 2},
      {"create a name DOS cannot hold", v->Create({"a+b.txt"}, false, file), 3},
      {"create in missing folder", v->Create({"nodir", "a.txt"}, false, file), 3},
      {"create over a folder", v->Create({"dir"}, false, file), 5},
      {"create new over a file", v->Create({"file.txt"}, true, file), 80},
      {"delete missing", v->Delete({"none.txt"}), 2},
      {"delete a folder", v->Delete({"dir"}), 5},
      {"make an existing folder", v->MakeDirectory({"dir"}), 5},
      {"make over a file", v->MakeDirectory({"file.txt"}), 5},
      {"make in missing folder", v->MakeDirectory({"nodir", "sub"}), 3},
      {"change to a file", v->FindDirectory({"file.txt"}, stored), 3},
      {"change to missing", v->FindDirectory({"none"}, stored), 3},
      {"list missing", v->List({"none"}, entries), 3},
      {"close a handle never opened", v->Close(42), 6},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  ASSERT_EQ(v->Open({"file.txt"}, false, file), 0);
  std::uint32_t done = 0;
  // The handle decides: the file itself is not read-only, but it was opened without the right to
  // write.
  EXPECT_EQ(v->Write(file, 0, "y", 1, done), 5);  // opened for reading
  EXPECT_EQ(v->Truncate(file, 0), 5);
  EXPECT_EQ(v->Close(file), 0);

  // The root holds 224 entries and cannot grow; a subfolder can.
  for (int i = 0; i < 222; ++i) ASSERT_EQ(PutFile(*v, {"r" + std::to_string(i)}, ""), 0) << i;
  // file.txt, dir and the 222 files fill all 224 entries. The data area still has plenty of room,
  // so the 5 comes from the root alone.
  EXPECT_EQ(v->Create({"one.mor"}, false, file), 5);
  EXPECT_EQ(v->MakeDirectory({"dir2"}), 5);
  EXPECT_EQ(PutFile(*v, {"dir", "inside"}, "ok"), 0);
  // A deleted entry is used again.
  EXPECT_EQ(v->Delete({"r7"}), 0);
  // The root was full, so this can only succeed in the entry that r7 gave up.
  EXPECT_EQ(PutFile(*v, {"again"}, ""), 0);
}

TEST(Fat12Volume, ReadOnlyFilesAndMediaAndARemovedImage) {
  FAT12_SKIP_UNLESS_TOOLS();
  Images images;
  std::string image = images.Blank("ro.img");
  WriteAll(images.Path("keep.txt"), "keep");
  ASSERT_EQ(Mtools("mcopy", image, Quoted(images.Path("keep.txt")) + " ::KEEP.TXT").status, 0);
  ASSERT_EQ(Mtools("mattrib", image, "+r ::KEEP.TXT").status, 0);
  {
    auto v = Images::Mount(image);
    ASSERT_NE(v, nullptr);
    int file = -1;
    EXPECT_EQ(v->Open({"keep.txt"}, true, file), 5);
    EXPECT_EQ(v->Create({"keep.txt"}, false, file), 5);
    EXPECT_EQ(v->Delete({"keep.txt"}), 5);
    EXPECT_EQ(GetFile(*v, {"keep.txt"}), "keep");
  }
  // A write-protected medium: every change is refused with 150 (DOS's critical error 0; a
  // read-only file above keeps 5), reading goes on.
  std::string bytes = ReadAll(image);
  auto medium = std::make_unique<support::MemoryMedium>(bytes);
  support::MemoryMedium& m = *medium;
  m.readOnly = true;
  std::unique_ptr<fat12::Volume> v;
  ASSERT_EQ(fat12::Volume::Mount(std::move(medium), v), 0);
  EXPECT_EQ(PutFile(*v, {"new.txt"}, "x"), 150);
  EXPECT_EQ(GetFile(*v, {"keep.txt"}), "keep");
  EXPECT_TRUE(m.bytes() == bytes);
  m.readOnly = false;  // the tab moved back: what was pending goes out first, then the new file
  EXPECT_EQ(PutFile(*v, {"new.txt"}, "x"), 0);
  EXPECT_EQ(GetFile(*v, {"new.txt"}), "x");

  // The image file removed while in the drive: a pulled floppy, not ready.
  auto gone = Images::Mount(image);
  ASSERT_NE(gone, nullptr);
  int file = -1;
  ASSERT_EQ(gone->Open({"keep.txt"}, false, file), 0);
  ASSERT_EQ(::unlink(image.c_str()), 0);
  char buffer[4];
  std::uint32_t done = 0;
  EXPECT_EQ(gone->Read(file, 0, buffer, 4, done), 152);
  EXPECT_EQ(PutFile(*gone, {"lost.txt"}, "x"), 152);
  EXPECT_FALSE(gone->SameAsMedium());
}

TEST(Fat12Volume, SameAsMediumTellsAnotherFloppyFromThisOne) {
  FAT12_SKIP_UNLESS_TOOLS();
  Images images;
  std::string image = images.Blank("same.img");
  auto v = Images::Mount(image);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(PutFile(*v, {"a.txt"}, "a"), 0);
  EXPECT_TRUE(v->SameAsMedium());
  // Renamed by another program: the boot sector and the FAT are the same, the directory is not.
  ASSERT_EQ(Mtools("mren", image, "::A.TXT ::C.TXT").status, 0);
  EXPECT_FALSE(v->SameAsMedium());
  ASSERT_EQ(Mtools("mren", image, "::C.TXT ::A.TXT").status, 0);
  EXPECT_TRUE(v->SameAsMedium());
  WriteAll(images.Path("b.txt"), "b");
  ASSERT_EQ(Mtools("mcopy", image, Quoted(images.Path("b.txt")) + " ::B.TXT").status, 0);
  EXPECT_FALSE(v->SameAsMedium());
  std::string other = images.Blank("other.img");
  auto w = Images::Mount(other);
  ASSERT_NE(w, nullptr);
  EXPECT_NE(w->serial(), v->serial());
}

}  // namespace
