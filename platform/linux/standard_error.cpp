/*
 * Sends the message straight to descriptor 2 from its separate pieces, without joining them first.
 */
#include "platform/linux/standard_error.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cstring>

namespace platform {

void Complain(const char* name, std::string_view what, std::string_view detail) {
  // `name` must be a terminated string, not null; an empty `detail` adds nothing.
  iovec parts[] = {{const_cast<char*>(name), std::strlen(name)},
                   {const_cast<char*>(": "), 2},
                   {const_cast<char*>(what.data()), what.size()},
                   {const_cast<char*>(detail.data()), detail.size()},
                   {const_cast<char*>("\n"), 1}};
  (void)!writev(STDERR_FILENO, parts, 5);
}

}  // namespace platform
