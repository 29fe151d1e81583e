#pragma once
// The 8.3 names under which the host's long names reach the programs, as a DOS on a disk with
// long names shows them: "my_backup_archive.tar.gz" is MYBACK~1.GZ. Pure text rules; nothing
// here touches the disk.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when the host name (UTF-8) already is a name the programs can type back: 1 to 8
// letters, digits or '~', then optionally a dot and 1 to 3 more, in any case ("big.zip",
// "DISK001"). Such a name reaches the programs as it is spelled.
bool IsShortName(std::string_view hostName);

// Names equal up to case (FoldCp437, cp437_case.h).
bool SameName(std::string_view a, std::string_view b);

// The names the programs see for the entries of one folder (host names, UTF-8, any order; the
// answer in the same order, cp437). A short name stays as it is; any other name gets an alias:
// its letters and digits upper-cased (accented letters as their plain letter, anything else
// left out), the first 6 of the part before the last dot, "~" and a number, and the first 3 of
// the extension: "read me.txt" is README~1.TXT, "déjà vu.dat" DEJAVU~1.DAT. The numbers go to
// the long names in byte order, each the smallest that no other name of the folder holds, so
// the same folder always gives the same aliases; a longer number takes room from the stem
// (MYBACK~9, then MYBAC~10). A name with no letter or digit before its extension stands on 4
// hexadecimal digits drawn from its bytes.
// `kept[i]`, when there and not empty, is the alias given out before to hostNames[i]: it stays,
// unless a short name of the folder now holds it, and the other long names number around them.
std::vector<std::string> FolderShortNames(const std::vector<std::string>& hostNames,
                                          const std::vector<std::string>& kept = {});
// The same, adding to `probes` how many places of the table of the folder's names were looked
// at: a few for each name, however many names share a stem. The work of numbering a large
// folder, counted (a clock tells it only on a quiet machine); the programs never ask.
std::vector<std::string> CountedFolderShortNames(const std::vector<std::string>& hostNames,
                                                 const std::vector<std::string>& kept, std::size_t& probes);

}  // namespace platform
