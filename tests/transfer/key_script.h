#pragma once
// Key scripts for in-process runs, and a way to press a key while a copy is under way.
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/terminal/byte_source.h"
#include "platform/linux/terminal/frontend.h"
#include "platform/linux/terminal/headless.h"
#include "platform/linux/linux_machine.h"

namespace testkeys {

inline constexpr char kEscape = '\x1B';
inline constexpr char kF11 = '\x85';  // previous floppy
inline constexpr char kF12 = '\x86';  // next floppy

// Each answer is taken by a key wait only: the 00h in front keeps polling copy loops off it.
inline std::string Answers(const std::vector<std::string>& answers) {
  std::string keys;
  for (const auto& answer : answers) keys += '\0' + answer;
  return keys;
}

// The key script of the headless frontend, plus one key that turns up on a poll (not a wait)
// once `when` holds: a key pressed in the middle of a copy.
class InterruptingFrontend final : public platform::Frontend {
 public:
  InterruptingFrontend(std::string keys, std::function<bool()> when, char key)
      : inner_(std::make_unique<platform::StringByteSource>(std::move(keys)), nullptr), when_(std::move(when)), key_(key) {}
  platform::KeyPoll NextKey(bool wait, platform::Keystroke& key) override {
    if (!wait && !fired_ && when_()) {
      fired_ = true;
      key = platform::Keystroke{static_cast<std::uint8_t>(key_), 0};
      return platform::KeyPoll::kKey;
    }
    return inner_.NextKey(wait, key);
  }
  void Draw(const platform::Video&, std::string_view) override {}
  void Finish(const platform::Video&) override {}
  // Nobody sees it: every poll reaches NextKey, as without a terminal. A shown frontend is asked
  // at most every 2 ms, and a copy that fast could end before the key was offered.
  bool Shows() const override { return false; }

 private:
  platform::HeadlessFrontend inner_;
  std::function<bool()> when_;
  char key_;
  bool fired_ = false;
};

// The screens a trace file holds, one per key or line wait, each as its 25 rows.
inline std::vector<std::vector<std::string>> TraceScreens(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> screens(1);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "----") {
      screens.emplace_back();
    } else {
      screens.back().push_back(line);
    }
  }
  screens.pop_back();
  return screens;
}

// The first traced screen on which some row contains `utf8`, or null.
inline const std::vector<std::string>* FindScreen(const std::vector<std::vector<std::string>>& screens,
                                                  const std::string& utf8, std::size_t* rowFound = nullptr) {
  for (const auto& screen : screens) {
    for (std::size_t row = 0; row < screen.size(); ++row) {
      if (screen[row].find(utf8) != std::string::npos) {
        if (rowFound != nullptr) *rowFound = row;
        return &screen;
      }
    }
  }
  return nullptr;
}

}  // namespace testkeys
