// Envelope every instrument gets when its description gives none: full
// level while the key is held, a release of a few ticks after it. It makes
// a release ("==") sound the same in the formats that have envelopes.
#pragma once

#include "song.h"

namespace vesk::music {

inline Envelope EffectiveEnvelope(const Instrument& instrument) {
  if (!instrument.envelope.points.empty()) return instrument.envelope;
  Envelope envelope;
  envelope.points = {{0, 64}, {3, 0}};
  envelope.sustain = 0;
  return envelope;
}

}  // namespace vesk::music
