#pragma once
// A program's one-line messages on the standard error, outside its screen.
#include <string_view>

namespace platform {

// "<name>: <what><detail>" and a line feed, in one write.
void Complain(const char* name, std::string_view what, std::string_view detail);

}  // namespace platform
