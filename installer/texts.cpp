/*
 * Turns stored cp437 bytes into a ShortString through one shared function.
 */
#include "installer/texts.h"

namespace installer {

ShortString Text(std::string_view cp437) { return ShortString(cp437); }

}  // namespace installer
