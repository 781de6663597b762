// The editorial and the about page.
#include "shell/sections.h"

#include "ansi/ansi_display.h"
#include "console/console.h"
#include "shell/resources.h"
#include "shell/scratch_files.h"
#include "shell/session.h"
#include "widgets/ansi_viewer.h"

namespace {

// Frame `screen` (+ the mode's suffix) and text `text`, through the scratch
// files `screen_file` and `text_file`; the text scrolls in rows 5 to 22.
void ShowFramedText(TSession& session, const char* screen, const char* screen_file, const char* text,
                    const char* text_file) {
  const std::string frame = session.Scratch.Path(screen_file);
  const std::string body = session.Scratch.Path(text_file);
  WriteResourceToFile(screen + session.AsciiSuffix, frame);
  WriteResourceToFile(text, body);
  SetForeground(7);
  ClearConsole();
  DisplayAnsiFile(frame, session.DisplayPace, session.PaceArgument);
  AnsiViewer(body, 5, 22, session.ViewerSettings());
  RemoveScratchFile(frame);
  RemoveScratchFile(body);
}

}  // namespace

void ShowEditorial(TSession& session) { ShowFramedText(session, "edit", "edit.ans", "editorial", "editorial.txt"); }

void ShowAbout(TSession& session) { ShowFramedText(session, "about", "about.ans", "abouttxt", "about.txt"); }
