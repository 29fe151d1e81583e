// Finds the FAT12 module: linked into the program (the tests), or loaded by its name, which the
// programs' run path finds beside them or where they were built, or else from where it was built.
#include <dlfcn.h>

#include "platform/linux/image_drive.h"

extern "C" const platform::Fat12Support* tronsek_fat12_support() __attribute__((weak));

namespace platform {

const Fat12Support* LoadFat12Support(std::string& error) {
  if (tronsek_fat12_support != nullptr) return tronsek_fat12_support();
  void* module = ::dlopen("libtronsek_fat12.so", RTLD_NOW);
  // Where it was built, for a program whose run path is not searched (a sanitizer's dlopen).
  if (module == nullptr) module = ::dlopen(TRONSEK_FAT12_MODULE, RTLD_NOW);
  auto entry = module == nullptr ? nullptr : reinterpret_cast<const Fat12Support* (*)()>(::dlsym(module, "tronsek_fat12_support"));
  if (entry == nullptr) {
    error = "images FAT12 : module libtronsek_fat12.so introuvable";
    return nullptr;
  }
  return entry();
}

}  // namespace platform
