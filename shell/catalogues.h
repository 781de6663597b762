// The two catalogues, tutors and articles: a lightbar of titles over the
// catalogue screen; each entry opens its article.
#pragma once

void TutorsMenu();
void ArticlesMenu();
