#include "platform/linux/drives/drive_table.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "platform/linux/drives/host_file.h"

namespace platform {
namespace {

constexpr std::string_view kDrivePrefix = "TRONSEK_DRIVE_";

std::string Lookup(const Environment& environment, std::string_view name) {
  const std::string* value = environment.Find(name);
  return value == nullptr ? std::string() : *value;
}

// Checks one mapped folder and stores it; false (with the table's error) when it is wrong.
bool MapFolder(DriveTable& table, int index, const std::string& variable, const std::string& value) {
  if (value.front() != '/') {
    table.error = variable + " : « " + value + " » n'est pas un chemin absolu";
    return false;
  }
  host::Kind kind = host::KindOf(value);
  // A floppy drive's medium may come later (a stick not plugged in yet): until its folder
  // appears the drive is not ready, as a drive with no floppy in it.
  bool comesLater = kind == host::Kind::kMissing && index < 2;
  if (kind != host::Kind::kDirectory && !comesLater) {
    table.error = variable + " : « " + value + (kind == host::Kind::kMissing ? " » n'existe pas" : " » n'est pas un dossier");
    return false;
  }
  table.spelled[index] = TidyHostPath(value);
  table.roots[index] = host::RealPath(value);
  if (table.roots[index].empty()) table.roots[index] = table.spelled[index];
  return true;
}

// TRONSEK_DRIVE_A naming an image file or a floppy drive rather than a folder; a missing name
// ending in .img is an image whose floppy is not in the drive yet.
bool NamesAnImage(const std::string& value) {
  struct stat st {};
  if (::stat(value.c_str(), &st) == 0) return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
  return value.size() > 4 && ::strcasecmp(value.c_str() + value.size() - 4, ".img") == 0;
}

}  // namespace

std::string TidyHostPath(std::string_view path) {
  std::vector<std::string_view> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  std::string out;
  for (std::string_view name : names) {
    out.push_back('/');
    out.append(name);
  }
  return out.empty() ? "/" : out;
}

DriveTable ReadDriveTable(const Environment& environment) {
  DriveTable table;
  table.roots[2] = "/";
  table.spelled[2] = "/";
  // The drive variables in byte order of their names, whatever order the environment has them
  // in: the first wrong one is the one reported.
  const std::string* variableBefore = nullptr;
  for (;;) {
    std::size_t next = environment.size();
    for (std::size_t i = 0; i < environment.size(); ++i) {
      const std::string& name = environment.Name(i);
      if (name.starts_with(kDrivePrefix) && !environment.Value(i).empty() &&
          (variableBefore == nullptr || *variableBefore < name) && (next == environment.size() || name < environment.Name(next))) {
        next = i;
      }
    }
    if (next == environment.size()) break;
    const std::string& variable = environment.Name(next);
    const std::string& value = environment.Value(next);
    variableBefore = &variable;
    std::string_view letter = std::string_view(variable).substr(kDrivePrefix.size());
    if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') {
      table.error = variable + " : nom de lecteur inconnu (TRONSEK_DRIVE_ suivi d'une lettre de A à Z)";
      return table;
    }
    if (letter[0] == 'A' && value.front() == '/' && NamesAnImage(value)) {
      table.imagePath = TidyHostPath(value);
      continue;
    }
    if (!MapFolder(table, letter[0] - 'A', variable, value)) return table;
  }

  table.boxImages = Lookup(environment, "TRONSEK_FLOPPIES_FORMAT") == "img";
  table.startDirectory = Lookup(environment, "TRONSEK_CWD");
  // A floppy of the box by its number, 1 to 999 (1000 stands for anything else).
  for (char c : Lookup(environment, "TRONSEK_IN_DRIVE")) {
    table.inDrive = c < '0' || c > '9' || table.inDrive > 99 ? 1000 : table.inDrive * 10 + (c - '0');
  }
  std::string floppies = Lookup(environment, "TRONSEK_FLOPPIES");
  bool driveA = !table.roots[0].empty() || !table.imagePath.empty();
  if (table.inDrive > 999 || (driveA && table.inDrive != 0)) {
    table.error = "TRONSEK_IN_DRIVE : le numéro d'une disquette de la boîte, de 1 à 999";
    return table;
  }
  if (driveA) {
    if (!floppies.empty()) {
      table.error = "TRONSEK_DRIVE_A et TRONSEK_FLOPPIES sont définies toutes les deux : il n'en faut qu'une";
    }
    return table;
  }
  if (!floppies.empty()) {
    if (floppies.front() != '/') {
      table.error = "TRONSEK_FLOPPIES : « " + floppies + " » n'est pas un chemin absolu";
      return table;
    }
    table.boxDirectory = TidyHostPath(floppies);
    table.boxVariable = "TRONSEK_FLOPPIES";
    return table;
  }
  // A relative XDG_DATA_HOME is to be ignored, as the XDG rules say.
  std::string dataHome = Lookup(environment, "XDG_DATA_HOME");
  table.boxVariable = "XDG_DATA_HOME";
  if (dataHome.empty() || dataHome.front() != '/') {
    table.boxVariable = "HOME";
    std::string home = Lookup(environment, "HOME");
    if (home.empty() || home.front() != '/') {
      table.error = "HOME n'est pas un chemin absolu : indiquez la boîte à disquettes par TRONSEK_FLOPPIES";
      return table;
    }
    dataHome = host::Join(home, ".local/share");
  }
  table.boxDirectory = TidyHostPath(host::Join(dataHome, "tronsek/floppies"));
  return table;
}

int FloppyNumber(std::string_view folderName) {
  if (folderName.size() != 7 || folderName.substr(0, 4) != "disk") return 0;
  int number = 0;
  for (char c : folderName.substr(4)) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

std::string FloppyFolderName(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "disk%03d", number);
  return name;
}

}  // namespace platform
