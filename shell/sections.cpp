// The editorial and the about page.
#include "shell/sections.h"

#include "ansi/ansi_display.h"
#include "console/console.h"
#include "shell/program_state.h"
#include "shell/resources.h"
#include "shell/scratch_files.h"
#include "widgets/ansi_viewer.h"

namespace {

// Frame `screen` (+ the mode's suffix) and text `text`, through the scratch
// files `screen_file` and `text_file`; the text scrolls in rows 5 to 22.
void ShowFramedText(const char* screen, const char* screen_file, const char* text, const char* text_file) {
  const ShortStr frame = ScratchPath(screen_file);
  const ShortStr body = ScratchPath(text_file);
  WriteResourceToFile(screen + AsciiSuffix, frame);
  WriteResourceToFile(text, body);
  SetForeground(7);
  ClearConsole();
  DisplayAnsiFile(frame, DisplayPace);
  AnsiViewer(body, 5, 22);
  RemoveScratchFile(frame);
  RemoveScratchFile(body);
}

}  // namespace

void ShowEditorial() { ShowFramedText("edit", "edit.ans", "editorial", "editorial.txt"); }

void ShowAbout() { ShowFramedText("about", "about.ans", "abouttxt", "about.txt"); }
