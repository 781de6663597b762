// The editorial and the about page: a framed screen with the text scrolling in
// the article viewer under it.
#pragma once

void ShowEditorial();
void ShowAbout();
