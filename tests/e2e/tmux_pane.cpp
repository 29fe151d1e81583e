/*
 * Runs a shell in a private tmux server and drives it with one tmux command per action. The
 * constructor starts the session and waits for the prompt, the other methods send keys or read the
 * pane through Tmux(), and the destructor ends the server.
 */
#include "e2e/tmux_pane.h"

#include "e2e/sandbox.h"

namespace e2e {

bool TmuxPane::Available() { return RunCommand({"tmux", "-V"}).status == 0; }

TmuxPane::TmuxPane(const std::string& scratch, const std::string& workingDirectory,
                   const std::vector<std::string>& environment, int rows)
    : socket_(scratch + "/tmux.sock") {
  // env -i empties the environment first, so that the shell starts with just the given variables,
  // TERM and PS1.
  std::vector<std::string> shell = {"env", "-i"};
  shell.insert(shell.end(), environment.begin(), environment.end());
  shell.insert(shell.end(), {"TERM=screen", "PS1=$ ", "bash", "--norc", "--noprofile"});
  // -f /dev/null: none of the machine's tmux settings; TERM=screen is what tmux emulates by default.
  std::vector<std::string> start = {"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", std::to_string(rows),
                                    "-c", workingDirectory};
  start.insert(start.end(), shell.begin(), shell.end());
  started_ = Tmux(start).status == 0 && WaitFor("$");  // capture-pane cuts the blank after the prompt
  // The session's size stays 80x26 whatever client comes and goes.
  if (started_) Tmux({"set-option", "-g", "window-size", "manual"});
}

TmuxPane::~TmuxPane() { Tmux({"kill-server"}); }

CommandResult TmuxPane::Tmux(std::vector<std::string> arguments) const {
  // The socket lies in the scratch folder, so these commands, kill-server included, do not reach
  // another tmux server of the machine.
  arguments.insert(arguments.begin(), {"tmux", "-S", socket_});
  return RunCommand(arguments);
}

// With -l the text "Enter" is typed as five letters; Press leaves it out so that the same word is
// the key.
void TmuxPane::Type(const std::string& text) { Tmux({"send-keys", "-l", text}); }

void TmuxPane::Press(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments = {"send-keys"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  Tmux(arguments);
}

void TmuxPane::Resize(int columns, int rows) {
  Tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxPane::Screen() const { return Tmux({"capture-pane", "-p"}).output; }

std::string TmuxPane::StyledScreen() const { return Tmux({"capture-pane", "-p", "-e"}).output; }

// Takes a new capture at each poll. A text that wraps at the pane's edge is cut by a line break
// there and is not found.
bool TmuxPane::WaitFor(const std::string& text, Milliseconds timeout) const {
  return PollUntil([&] { return Holds(Screen(), text); }, timeout);
}

// The line end that tmux prints is dropped, so that the value compares equal to a plain "0" or
// "1".
std::string TmuxPane::Format(const std::string& format) const {
  std::string value = Tmux({"display-message", "-p", format}).output;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

}  // namespace e2e
