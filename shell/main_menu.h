// The main menu: the hub of the magazine, a lightbar of five entries over the
// main menu screen. It returns when the reader chooses "e x i t".
#pragma once

struct TSession;

void MainMenu(TSession& session);
