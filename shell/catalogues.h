// The two catalogues, tutors and articles: a lightbar of titles over the
// catalogue screen; each entry opens its article.
#pragma once

struct TSession;

void TutorsMenu(TSession& session);
void ArticlesMenu(TSession& session);
