// Finds the FAT12 module by its name. Every build of the programs and of the tests loads it so:
// their run path finds it beside them or where they were built. It is written as DT_RPATH, which
// the loader also reads for a dlopen made from another library on the program's behalf (the
// sanitizers' runtime makes every dlopen so).
#include <dlfcn.h>

#include "platform/linux/drives/image_drive.h"

namespace platform {

const Fat12Support* LoadFat12Support(std::string& error) {
  void* module = ::dlopen("libtronsek_fat12.so", RTLD_NOW);
  auto entry = module == nullptr ? nullptr : reinterpret_cast<const Fat12Support* (*)()>(::dlsym(module, "tronsek_fat12_support"));
  if (entry == nullptr) {
    error = "images FAT12 : module libtronsek_fat12.so introuvable";
    return nullptr;
  }
  return entry();
}

}  // namespace platform
