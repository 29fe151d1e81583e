// Finds the FAT12 module: linked into the program (the tests), beside the program's file, or
// where it was built.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

#include "platform/linux/image_drive.h"

extern "C" const platform::Fat12Support* tronsek_fat12_support() __attribute__((weak));

namespace platform {

const Fat12Support* LoadFat12Support(std::string& error) {
  if (tronsek_fat12_support != nullptr) return tronsek_fat12_support();
  static void* module = nullptr;
  if (module == nullptr) {
    static const char kName[] = "libtronsek_fat12.so";
    char path[4096] = {};
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - sizeof kName);
    char* slash = length > 0 ? std::strrchr(path, '/') : nullptr;
    if (slash != nullptr) {
      std::strcpy(slash + 1, kName);
      module = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    }
    if (module == nullptr) module = ::dlopen(TRONSEK_FAT12_MODULE, RTLD_NOW | RTLD_LOCAL);
  }
  auto entry = module == nullptr ? nullptr : reinterpret_cast<const Fat12Support* (*)()>(::dlsym(module, "tronsek_fat12_support"));
  if (entry == nullptr) {
    error = "images FAT12 : module libtronsek_fat12.so introuvable";
    return nullptr;
  }
  return entry();
}

}  // namespace platform
