#pragma once
// The frontend without a terminal on standard input: every byte is one key code (a byte from
// 80h up is a character or a scan code + 128, which the programs cannot tell apart; 85h and 86h
// are F11 and F12), 00h means "nothing more is typed until the program next waits for a key",
// and the screen is only shown once, at the end.
#include <functional>
#include <memory>
#include <string>

#include "platform/linux/terminal/byte_source.h"
#include "platform/key_script.h"
#include "platform/linux/terminal/frontend.h"

namespace platform {

class HeadlessFrontend final : public Frontend {
 public:
  // `finalScreen` receives what is left on the screen at exit (null: nothing is printed).
  HeadlessFrontend(std::unique_ptr<ByteSource> source, std::function<void(const Video&)> finalScreen)
      : source_(std::move(source)), finalScreen_(std::move(finalScreen)) {}

  KeyPoll NextKey(bool wait, Keystroke& key) override;
  void Draw(const Video&, std::string_view) override {}
  bool Shows() const override { return false; }
  void Finish(const Video& video) override {
    if (finalScreen_) finalScreen_(video);
  }

 private:
  std::unique_ptr<ByteSource> source_;
  std::function<void(const Video&)> finalScreen_;
  KeyScript script_;
};

}  // namespace platform
