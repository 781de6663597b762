// The notice for a window smaller than the 80x25 page, shown before the logo.
#pragma once

// When the terminal's window is smaller than the page: a short notice centred in
// it names both sizes and asks to enlarge the window or to press a key to read
// on with the edge cut. Returns at a key, or by itself as soon as the window
// shows the whole page. Returns at once when the window is large enough.
void WaitForWholePage();
