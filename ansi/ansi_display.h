// The screen display: draws one screen file through the ANSI interpreter, with
// pipe colour codes expanded, the end-of-file byte 26 (which hides a SAUCE record)
// honoured, and an optional slow draw that the reader can speed up, slow down or
// cut short with keys. It never clears the screen or picks colours first.
#pragma once

#include <cstdint>
#include <string_view>

#include "util/short_string.h"

// Draws the file at `path`. Every `pace` bytes of a 4096-byte block the drawing
// pauses 6 ms; 0 or less, or more than 4096, draws without pauses. While it draws:
// Esc stops, "*" sets the pace to 20, "+" and "-" change it by 3, "/" sets it to
// the number `slash_pace` reads as (the program's second command-line argument;
// empty reads as 0). A file that cannot be opened gives the line
// "File <path> not found.".
void DisplayAnsiFile(std::string_view path, std::int32_t pace, std::string_view slash_pace = {});

// The ANSI sequence for pipe colour code 0-23. Dark foregrounds (0-7) carry the
// current background after their reset, so the background survives.
ShortStr PipeCodeToAnsi(int code);

// Waits for one key from the keyboard and answers its byte.
std::uint8_t WaitKey();
