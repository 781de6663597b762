// Shared ground of the terminal sessions: where the page sits in a window of a
// given size, the main menu found at that place, the whole window compared with
// the run's mirror, and the SGR sequences the run sent.
#pragma once

#include <string>
#include <vector>

#include "fault_fixture.h"

namespace page {

using faults::Terminal;

// Window row and column of page cell (1, 1) in a window of `rows` x `cols`.
int TopOf(int rows);
int LeftOf(int cols);

// The main menu, with its last entry where the page puts it in this window.
bool AtMainMenu(Terminal& term, int timeout_ms = 20000);

// Compares every cell of the emulator's window with the mirror the run wrote at
// its last repaint: the page's cells where the window shows them, a black blank
// everywhere else. Answers "" when all match, else the first difference.
std::string WindowAgainstMirror(const Terminal& term);

// Repaints by a SIGWINCH without a change of size, and compares the window with
// the mirror twice: just before the repaint (what the drawing left) and just
// after it. The terminal must answer for synchronized output.
void ExpectWindowIsMirrorAroundARepaint(Terminal& term, const std::string& where);

// From the article viewer: Esc back to the catalogue, then the X hotkey.
void ExitFromViewer(Terminal& term);

// The parameter lists of the SGR sequences in `bytes`, in order.
std::vector<std::vector<std::string>> SgrParams(const std::string& bytes);
// What the run sent while its page was shown (up to leaving the alternate screen).
std::string WhileShown(const Terminal& term);

}  // namespace page
