#pragma once
// A real terminal for the real programs: a tmux pane of 80x26 (the 26th row is the floppy box's
// status line) running a plain shell, typed into with send-keys and read with capture-pane, on
// a tmux server of its own.
#include <string>
#include <vector>

#include "e2e/process.h"

namespace e2e {

class TmuxPane {
 public:
  static bool Available();

  // Starts `bash --norc` in `workingDirectory` with exactly `environment` and the prompt "$ ".
  // `rows`: 26 by default (the screen and the status line); 24 is the common terminal default.
  TmuxPane(const std::string& scratch, const std::string& workingDirectory, const std::vector<std::string>& environment,
           int rows = 26);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  bool started() const { return started_; }

  // Typed as text (no key names).
  void Type(const std::string& text);
  // Keys by tmux name: Enter, Escape, F12, ...
  void Press(const std::vector<std::string>& keys);
  // A command line and Enter.
  void Run(const std::string& commandLine) {
    Type(commandLine);
    Press({"Enter"});
  }

  // The visible rows, plain text.
  std::string Screen() const;
  // The visible rows with the colours as SGR sequences (capture-pane -e).
  std::string StyledScreen() const;
  // Waits until the visible rows hold `text`.
  bool WaitFor(const std::string& text, Milliseconds timeout = kPatience) const;
  // The pane's new size, as when a person resizes the terminal window.
  void Resize(int columns, int rows);
  // A tmux format of the pane (#{alternate_on}, #{cursor_flag}, ...).
  std::string Format(const std::string& format) const;

 private:
  CommandResult Tmux(std::vector<std::string> arguments) const;

  std::string socket_;
  bool started_ = false;
};

}  // namespace e2e
