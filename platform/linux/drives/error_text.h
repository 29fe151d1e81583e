#pragma once
// The host's errors in French, for the few messages that name one (a box or an image that
// cannot be made or opened): the C library's own texts are English. The errors met there most;
// any other is only "erreur du système" (the installer has little room for texts).
#include <cerrno>

namespace platform::host {

inline const char* ErrorText(int error) {
  if (error == EACCES || error == EPERM || error == EROFS) return "accès refusé";
  return error == ENOTDIR ? "un élément du chemin n'est pas un dossier" : "erreur du système";
}

}  // namespace platform::host
