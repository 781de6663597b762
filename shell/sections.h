// The editorial and the about page: a framed screen with the text scrolling in
// the article viewer under it.
#pragma once

struct TSession;

void ShowEditorial(TSession& session);
void ShowAbout(TSession& session);
