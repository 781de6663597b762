// The start-up logo and its glowing credit line.
#include "shell/logo.h"

#include "shell/program_state.h"
#include "shell/resources.h"
#include "widgets/type_writer.h"

void ShowLogo() {
  ShowResourceScreen("logo" + AsciiSuffix);
  TypeText(3, 24, "ansi by Pallid/Qent!");
}
