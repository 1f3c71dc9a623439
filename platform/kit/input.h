#pragma once
// The kit's keyboard: one queue that receives the keys typed into any kit window, the keys
// typed at the program's terminal and the keys of the input script (input_script.h), as the
// console of the original desktop received them. Each window keeps its own mouse queue
// (Window::GetMouseClick).
//
// Terminal keys are read only when standard input is a terminal in the foreground and no input
// script is set. The terminal is switched to unechoed single keys only while the kit reads it,
// so prompts read in between still see whole echoed lines; in between, CTRL-Z, CTRL-D, CTRL-R,
// CTRL-W and CTRL-V lose their line-editing meaning so that they reach the program as keys
// (the original modes come back at a normal exit). A click in a kit window moves the keyboard focus from
// the terminal to that window (as on the original desktop, where a program then brought its
// console to the front again); keys from every source reach the one queue whatever the focus.
//
// Key codes are those a console read returns: ENTER 13, BACKSPACE 8, ESC 27, CTRL-letter 1..26,
// printable characters as themselves. From a terminal, DEL (127) is BACKSPACE, and arrows,
// function and editing keys (escape sequences) give no key, as in a kit window
// (terminal_keys.h).
#include <optional>
#include <string>

namespace kit {

class Window;

// True when a key waits (takes due keys and clicks from the script and the windows first).
// With an input script that has run out and nothing waiting, ends the program.
bool KeyHit();
// The next key, waiting for one. Ends the program when nothing can ever answer: the script has
// run out, or there is no script, no terminal and no display.
int GetKey();
// The next key if one waits, never waiting: KeyHit and GetKey in one call, in the form of the
// console layer's key reader (os::ConsoleKeys::ReadKey), so that a loop written for console
// keys takes the kit's instead. A program with kit windows reads its keys here only: the kit
// already reads the terminal, and two readers would split the keys between them.
std::optional<int> ReadKey();
// Drops the keys that wait.
void FlushKeys();

// The window that has the keyboard focus, or null for the terminal.
Window* FocusedWindow();

// The program's console (its terminal): title, place and bringing it to the front. The title
// goes to a terminal through its title sequence; a terminal's place is the terminal's own
// business, so MoveConsole only notes it. Bringing the console to the front gives it the focus.
void SetConsoleTitle(const std::string& title);
void MoveConsole(int x, int y, int width, int height);
void BringConsoleToFront();

}  // namespace kit
