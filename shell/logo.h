// The start-up logo: the logo screen of the current mode drawn at the reader's
// pace, then the artist's credit typed out under it.
#pragma once

struct TSession;

void ShowLogo(const TSession& session);
