// The console facade: free procedures over the one output and input device.
#include "console/console.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/platform.h"

// Drawing calls forward to ConOut and key calls to ConIn; both start null, and only SleepMs and
// ServiceConsole test ConOut before using it. Cursor position and attribute are read back from the
// output device, so no second copy is kept here. Output is delivered at waits: SleepMs delivers
// before sleeping, and the installed wait hook does so through ServiceConsole.
TOutput* ConOut = nullptr;
TInput* ConIn = nullptr;
TConsoleImageRec SavedScreen{};
ShortStr PausePrompt = "Press a Key to continue...";

void (*SleepHook)(unsigned milliseconds) = SleepMilliseconds;

void InitConsole() {
  std::memset(&SavedScreen, 0, sizeof SavedScreen);
  PausePrompt = "Press a Key to continue...";
}

void ClearConsole() { ConOut->EraseDisplay(); }
void NewLine() { ConOut->PutTextLine(ShortStr()); }
void WriteText(std::string_view text) { ConOut->PutText(text); }
void WriteLineText(const ShortStr& text) { ConOut->PutTextLine(text); }
void WriteAt(int x, int y, std::uint8_t attr, const ShortStr& text) { ConOut->PutTextAt(x, y, attr, text); }
void MoveTo(int x, int y) { ConOut->PlaceCursor(x, y); }
void MoveToColumn(int x) { MoveTo(x, CursorRow()); }
void MoveToRow(int y) { MoveTo(CursorColumn(), y); }
std::uint8_t CursorColumn() { return ConOut->CurCol; }
std::uint8_t CursorRow() { return ConOut->CurRow; }

char CellChar(int x, int y) {
  // Cells count from 1; outside 80 by 25 the answer is a blank and the device is not asked.
  if (x < 1 || x > 80 || y < 1 || y > 25) return ' ';
  return ConOut->CellCharAt(x, y);
}

std::uint8_t CellAttr(int x, int y) { return ConOut->CellAttrAt(x, y); }
void SetAttribute(std::uint8_t attr) { ConOut->SelectAttribute(attr); }
std::uint8_t CurrentAttribute() { return ConOut->CurAttr; }

void SetForeground(std::uint8_t colour) {
  // The old colour bits must go first, since the next step only ORs: attribute 31 with colour 4
  // gives 16, then 20.
  SetAttribute(CurrentAttribute() & 240);
  SetAttribute(static_cast<std::uint8_t>(CurrentAttribute() | (colour & 15)));
}

void SetBackground(std::uint8_t colour) {
  SetAttribute(CurrentAttribute() & 15);
  // Multiplying by 16 moves the colour into the high four bits, and the cast drops any excess, so
  // colour 17 acts as 1.
  SetAttribute(static_cast<std::uint8_t>(CurrentAttribute() | (colour * 16)));
}

// SetForeground masks off the background bits passed along here: 23 becomes 31, background 1 kept.
void BrightForeground() { SetForeground(static_cast<std::uint8_t>(CurrentAttribute() | 8)); }
void ClearLineTail() { ConOut->EraseLineTail(); }

TConsoleImageRec SaveScreen() {
  TConsoleImageRec image;
  ConOut->SnapshotScreen(image);
  return image;
}

void SaveScreen(TConsoleImageRec& image) { ConOut->SnapshotScreen(image); }
void RestoreScreen(const TConsoleImageRec& image) { ConOut->RestoreSnapshot(image); }
ShortStr AttrEscape(std::uint8_t attr) { return ConOut->AttributeEscape(attr); }
void WriteRaw(std::string_view bytes) { ConOut->Enqueue(bytes); }
void FlushConsole() { ConOut->Flush(); }
bool KeyReady() { return ConIn->KeyAvailable(); }
bool KeyReadyWithin(int milliseconds) { return ConIn->KeyWithin(milliseconds); }
std::uint8_t GetKey() { return ConIn->NextKey(); }
void SleepMs(std::uint16_t milliseconds) {
  // The magazine is about to wait: what it drew goes out now.
  if (ConOut) ConOut->Deliver();
  if (!HasWaitHook()) {
    SleepHook(milliseconds);
    return;
  }
  // The wait hook runs around every slice, so that a limit can end a long pause.
  RunWaitHook();
  // A pause of 250 sleeps 100, 100 and 50, with the hook run four times in all; a pause of 0 runs
  // it once.
  for (unsigned left = milliseconds; left > 0;) {
    const unsigned slice = left < 100 ? left : 100;
    SleepHook(slice);
    left -= slice;
    RunWaitHook();
  }
}
void ResetTerminal() { ConOut->ResetRendition(); }
void ShowCursor(bool visible) {
  ConOut->SetCursorVisible(visible);
  ConOut->Flush();
}
void BeginInstantUpdate() { ConOut->BeginInstant(); }
void EndInstantUpdate() { ConOut->EndInstant(); }
void ServiceConsole() {
  if (!ConOut) return;
  ConOut->ServiceResize();
  ConOut->Deliver();
}
void ScrollPageRows(int top, int bottom, int lines) { ConOut->ScrollRows(top, bottom, lines); }

void InstallConsoleWaitHook() {
  // The earlier hook is captured now, by value; looked up inside the lambda, it would be this same
  // hook, calling itself without end.
  SetWaitHook([next = CurrentWaitHook()] {
    ServiceConsole();
    if (next) next();
  });
}
