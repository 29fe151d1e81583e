#pragma once
// platform/linux/terminal/: the user's side of a Linux machine, a terminal or a headless stand-in:
// keys in, the PC screen out. Nothing here touches a file the programs read or write.
//
// The frontend on a real terminal: /dev/tty in raw mode on the alternate screen, the PC screen
// drawn by the Renderer, keys decoded by the KeyDecoder. The terminal is given back on every
// way out: Finish, destruction, and the signals that end a process.
#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/terminal/byte_source.h"
#include "platform/linux/terminal/frontend.h"
#include "platform/linux/terminal/key_decoder.h"
#include "platform/linux/terminal/renderer.h"

namespace platform {

// Whether the terminal named by TERM has an alternate screen: all but the Linux console's kinds.
bool HasAlternateScreen(std::string_view term);

// Whether the terminal named by TERM can move the cursor to a cell: not "dumb" (what editors'
// shell windows and other plain pipes of text announce), not an empty name, and not a kind whose
// terminfo entry lacks `cup`. A kind this machine has no entry for (common over ssh from a newer
// machine) is taken to speak ANSI, as every terminal emulator of today does.
bool CanAddressCursor(const char* term);

class TerminalFrontend final : public Frontend {
 public:
  struct Settings {
    bool truecolor = false;
    // Standard output is this same terminal: the final screen goes there in colour. Otherwise
    // the terminal gets it in colour and standard output gets the 25 plain lines.
    bool stdoutIsTerminal = true;
    // The terminal keeps a separate screen for full-screen programs. Without one (the Linux
    // console) the drawn screen is wiped at exit, so the final screen is not shown twice.
    bool alternateScreen = true;
  };
  // Null when there is no controlling terminal to open.
  static std::unique_ptr<TerminalFrontend> Open(const Settings& settings);
  ~TerminalFrontend() override;

  KeyPoll NextKey(bool wait, Keystroke& key) override;
  void Draw(const Video& video, std::string_view status) override;
  void Finish(const Video& video) override;
  bool CtrlCCancels() const override { return true; }

 private:
  TerminalFrontend(int fd, int wakeRead, int wakeWrite, const Settings& settings);
  void Start();            // raw mode, alternate screen, signal handlers (on first use)
  void Stop();             // everything back as it was
  bool HandleWakeUps();    // resize or continue after a stop; true when something happened
  void Show();             // the last wanted screen, after waiting for room if needed
  void WaitForRoom();      // while the terminal is smaller than 80x25
  void QuerySize();

  int fd_;
  int wakeRead_, wakeWrite_;
  Settings settings_;
  bool started_ = false;
  int columns_ = 80, rows_ = 25;
  FdByteSource source_;
  KeyDecoder decoder_;
  Renderer renderer_;
  Video lastVideo_;
  std::string lastStatus_;  // cp437
  std::string lastStatusUtf8_;  // as Draw received it
  bool drawnOnce_ = false;
  std::string frame_;  // the bytes of one frame, kept to reuse its room
};

}  // namespace platform
