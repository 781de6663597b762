// The console facade: the free procedures through which the rest of the
// magazine draws and reads keys, over the one output device and the one input
// device that the entry creates. It also holds the pipe colour code writer and
// the two-letter screen codes, one shared saved screen and the pause prompt.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/input_device.h"
#include "console/output_device.h"
#include "util/short_string.h"

extern TOutput* ConOut;
extern TInput* ConIn;
extern TConsoleImageRec SavedScreen;
extern ShortStr PausePrompt;

// Empties the shared saved screen and sets the pause prompt.
void InitConsole();

// The wait behind SleepMs; tests replace it to count pauses without sleeping.
extern void (*SleepHook)(unsigned milliseconds);

void ClearConsole();
void NewLine();
void WriteText(std::string_view text);
void WriteLineText(const ShortStr& text);
void WriteAt(int x, int y, std::uint8_t attr, const ShortStr& text);
// The pipe-code writer: colour codes and screen codes, attribute and cursor put back.
void WriteCodedAt(int x, int y, std::uint8_t attr, const ShortStr& text);
// The plain coded writer: at the cursor, colour codes only, nothing put back.
void WriteCoded(const ShortStr& text);
bool RunScreenCode(const ShortStr& code);
// The attribute that colour code `n` (0-255) gives from attribute `attr`.
std::uint8_t PipeColourAttr(std::uint8_t attr, int n);
void MoveTo(int x, int y);
void MoveToColumn(int x);
void MoveToRow(int y);
std::uint8_t CursorColumn();
std::uint8_t CursorRow();
char CellChar(int x, int y);
std::uint8_t CellAttr(int x, int y);
void SetAttribute(std::uint8_t attr);
std::uint8_t CurrentAttribute();
void SetForeground(std::uint8_t colour);
void SetBackground(std::uint8_t colour);
void BrightForeground();
void ClearLineTail();
TConsoleImageRec SaveScreen();
void SaveScreen(TConsoleImageRec& image);
void RestoreScreen(const TConsoleImageRec& image);
ShortStr AttrEscape(std::uint8_t attr);
void WriteRaw(std::string_view bytes);
void FlushConsole();
bool KeyReady();
// Waits up to `milliseconds` for a key; true once one is there (it stays queued).
bool KeyReadyWithin(int milliseconds);
std::uint8_t GetKey();
void SleepMs(std::uint16_t milliseconds);
// The character set and renditions for the chosen output (ESC ( U only for raw
// code page 437 output), the current attribute named in full.
void ResetTerminal();
// The cursor is hidden while the page is shown; a text field shows it.
void ShowCursor(bool visible);
// What is drawn between the two calls is shown at once where the terminal can
// (synchronized output); calls nest.
void BeginInstantUpdate();
void EndInstantUpdate();
// Rows `top` to `bottom` are about to be redrawn moved by `lines` (1: up, as a
// viewer's Down): where the terminal can, they are scrolled there first, so
// that only the row that comes into view is sent.
void ScrollPageRows(int top, int bottom, int lines);
// Run at every wait of the keyboard and around every SleepMs: a change of window
// size repaints the page at its new place, and what was drawn goes out.
void ServiceConsole();
// Makes ServiceConsole part of the keyboard's wait hook, before the hook that
// was set, which keeps running. Called once, at start-up.
void InstallConsoleWaitHook();
