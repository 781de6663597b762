// Select graphic rendition on the PC text attribute: the one colour table
// between ANSI colour indexes and PC colour numbers, and the one rule for what
// each SGR number does to an attribute byte.
#pragma once

#include <cstdint>

#include "console/csi_tokenizer.h"

// The PC colour number (0-7) of ANSI colour index 0-7 (black, red, green,
// yellow, blue, magenta, cyan, white); only the low three bits are read.
std::uint8_t AnsiToPcColour(int ansi_index);
// The ANSI colour index of PC colour 0-7; only the low three bits are read.
std::uint8_t PcToAnsiColour(int pc_colour);

// The attribute that SGR number `n` gives from attribute `attr`: 0 plain light
// grey, 1 bright, 5 blink, 7 reverse (bright dropped), 30-37 foreground, 40-47
// background (blink cleared, since the blink bit doubles as the bright
// background); every other number leaves it alone.
std::uint8_t ApplyRendition(std::uint8_t attr, std::int32_t n);
// Every number of an "m" sequence in turn; one with no numbers gives 7.
std::uint8_t ApplyRenditions(std::uint8_t attr, const TCsiSequence& sequence);
