// Finds the FAT12 module: linked into the program (the tests, the sanitized programs), or loaded
// by its name, which the programs' run path finds beside them or where they were built.
#include <dlfcn.h>

#include "platform/linux/drives/image_drive.h"

extern "C" const platform::Fat12Support* tronsek_fat12_support() __attribute__((weak));

namespace platform {

const Fat12Support* LoadFat12Support(std::string& error) {
  if (tronsek_fat12_support != nullptr) return tronsek_fat12_support();
  void* module = ::dlopen("libtronsek_fat12.so", RTLD_NOW);
  auto entry = module == nullptr ? nullptr : reinterpret_cast<const Fat12Support* (*)()>(::dlsym(module, "tronsek_fat12_support"));
  if (entry == nullptr) {
    error = "images FAT12 : module libtronsek_fat12.so introuvable";
    return nullptr;
  }
  return entry();
}

}  // namespace platform
