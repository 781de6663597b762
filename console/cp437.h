// Code page 437: the Unicode code points of its glyphs 128-255, and their UTF-8
// form, for terminals that decode UTF-8 instead of taking the PC's bytes.
#pragma once

#include <cstdint>
#include <string>

// The code point of the glyph of CP437 byte `byte` (128-255); bytes below 128
// map to themselves.
std::uint32_t Cp437ToUnicode(std::uint8_t byte);
// The CP437 byte whose glyph is `code_point`, or -1 when there is none.
int UnicodeToCp437(std::uint32_t code_point);
void AppendUtf8(std::string& out, std::uint32_t code_point);
