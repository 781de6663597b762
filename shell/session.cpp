// The session's view for the article viewer.
#include "shell/session.h"

TViewerSettings TSession::ViewerSettings() const {
  TViewerSettings settings;
  settings.Ascii = Ascii();
  settings.SaveDir = SaveDir;
  settings.SavingOff = SavingOff;
  settings.RefusesName = IsScratchFile;
  return settings;
}
