#pragma once
// Names compared as a FAT file system compares them: without regard to case, in code page 437,
// against a host folder whose names are UTF-8.
#include <sys/stat.h>
#include <time.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/drives/cp437_case.h"
#include "platform/linux/drives/short_names.h"

namespace platform {

// The aliases given out in one run, keyed by the host path of their entries. Numbers go to long
// names in byte order, so a long name added to a folder could otherwise take the number of one
// the program already holds: remembered, a path the program was given keeps leading to the same
// file. Held as "host path NUL alias" texts (a host path holds no NUL), found through a table
// in byte order: a folder of thousands of long names looks each one up, and adds them at once.
class AliasMemory {
 public:
  // The alias given out for the host path, empty when none.
  std::string Of(const std::string& path) const;
  // Remembers `alias` for the host path; `known`: one was given out for it before (Of not
  // empty), and nothing was added since the last Sort.
  void Remember(const std::string& path, const std::string& alias, bool known);
  // Orders the table again, once entries were added.
  void Sort();

 private:
  // Where the entry of `key` (a path and its NUL) is, or would go, in the table.
  std::size_t Place(std::string_view key) const;

  std::vector<std::string> entries_;
  std::unique_ptr<std::string*[]> order_;  // entries_ in byte order, as of the last Sort
  std::size_t sorted_ = 0;
};

// The host folders' entries as the lookups read them, kept while a folder stays as it was read,
// so that a path used again and again (the folder of the file being cut, at every slice) does
// not read its folders each time. A listing is kept only when its folder's status had not
// changed for a few seconds when it was read: any change after that (an entry added, removed or
// renamed, by this program or another) moves the folder's status change time past the one kept,
// and every use compares it.
class FolderNames {
 public:
  // The host spelling (UTF-8) of `name` (cp437) in the host folder: the exact spelling when it
  // exists, otherwise the first entry, in byte order, that is the same name up to case. A name
  // ending with dots also matches the entry without them ("LISEZMOI." is LISEZMOI), as on FAT.
  // Host entries that are not valid UTF-8 or have no cp437 form are matched by their alias
  // alone. Last, a name that is the 8.3 alias of a long entry (short_names.h) finds that entry:
  // MYBACK~1.GZ opens my_backup_archive.tar.gz; an alias once given out keeps naming the same
  // entry (see AliasMemory). A folder that cannot be read finds nothing, and `error`, when
  // given, receives the DOS error for that failure (too many open files, access denied): it is
  // left as it was when the name is simply not there.
  // `status` is the folder's, links followed, as the caller has just taken it; `entry` receives
  // the entry's own (lstat), st_mode 0 when it could not be taken.
  std::optional<std::string> LookUp(const std::string& folder, const struct stat& status, std::string_view name,
                                    struct stat& entry, std::uint8_t* error = nullptr);

  // A folder's status as a lookup needs it: `taken` false when the caller has not taken it yet.
  // Such a folder is looked at only when the name is not there as written (an entry found in it
  // proves the folder is there); then `status` receives it (all zero when it cannot be taken).
  struct Folder {
    struct stat status {};
    bool taken = false;
  };
  // `listed`, when given, receives how many entries the folder holds when the lookup read them
  // (or used them kept), and is left as it was otherwise.
  std::optional<std::string> LookUp(const std::string& folder, Folder& status, std::string_view name, struct stat& entry,
                                    std::uint8_t* error = nullptr, std::size_t* listed = nullptr);

  // The name the programs see for the entry `hostName` (UTF-8) of the host folder: the name
  // itself when it is a short one, otherwise its alias among the folder's entries (cp437). When
  // the folder cannot be read, `error` (when given) receives the DOS error, as for LookUp.
  std::string DosNameOf(const std::string& folder, const std::string& hostName, std::uint8_t* error = nullptr);

  // The host spelling a lookup of `name` in the host folder would give, as far as listings
  // read before tell it, without looking at the disk: the match of a listing read before, which
  // holds only when StillSpelled says so (`verify` is then set); otherwise the name as written,
  // which is only right when it exists (the caller must find it there). Empty when it cannot be
  // told so: an alias, or a name an earlier reading lacked (and the program made no entry since).
  std::string KnownSpelling(const std::string& folder, std::string_view name, bool& verify);
  // True when the folder's listing as the folder is now (kept while its status is the one it
  // was read with, otherwise read again here) has `name` as `spelled`, and not as written.
  bool StillSpelled(const std::string& folder, std::string_view name, const std::string& spelled);

  // The program has just made an entry: a listing read before that lacks a name no longer
  // hints that the name is not there (KnownSpelling then tries it as written).
  void Made();

  // Nothing read before is trusted any more (the user may have changed anything meanwhile).
  void Forget();

  // How long a folder's status must have stood still for its listing to be kept: longer than
  // the coarsest step of a file system's clock (2 s on FAT), so that a change after the reading
  // cannot fall within the same step and leave the time as it was. Tests lower it (below zero:
  // every listing kept at once).
  time_t settledSeconds = 3;

 private:
  struct Listing {
    std::string folder;
    bool kept = false;  // to be used again while the folder's status is the one below
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec changed {};
    std::vector<std::string> entries;
    std::vector<std::string> aliases;  // of `entries`, once asked for
    bool aliased = false;
    bool hints = true;  // a name it lacks was not made since by this program
  };
  Listing* KeptListing(const std::string& folder, const struct stat& status);
  Listing& ListingOf(const std::string& folder, const struct stat& status, std::uint8_t* error);
  const std::vector<std::string>& AliasesOf(Listing& listing);
  const std::string* Match(Listing& listing, std::string_view name);
  static const std::string* SameUpToCase(const Listing& listing, std::string_view name);
  std::optional<std::string> Find(const std::string& folder, Folder& status, std::string_view name, struct stat& entry,
                                  std::uint8_t* error, std::size_t* listed);

  AliasMemory memory_;
  std::array<Listing, 4> kept_;
  unsigned next_ = 0;
};

// FolderNames::LookUp with nothing kept before or after (and no alias memory).
std::optional<std::string> LookUpName(const std::string& folder, std::string_view name);

// The name a new entry gets: the spelling it was given, without trailing dots, in UTF-8.
std::string NewHostName(std::string_view name);

}  // namespace platform
