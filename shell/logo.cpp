// The start-up logo and its glowing credit line.
#include "shell/logo.h"

#include "shell/resources.h"
#include "shell/session.h"
#include "widgets/type_writer.h"

void ShowLogo(const TSession& session) {
  ShowResourceScreen(session, "logo" + session.AsciiSuffix);
  TypeText(3, 24, "ansi by Pallid/Qent!");
}
