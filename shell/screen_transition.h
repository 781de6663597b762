// The screen wipes that blank the screen before a menu screen is drawn: one of
// three, chosen at random with equal chance.
#pragma once

void ScreenTransition();
void WipeColumns();
void WipeRows();
void WipeQuarters();
