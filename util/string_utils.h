// Free functions on short texts: case folding, padding, pipe-code measuring and
// number conversion. Pure: no console, no files, no shared state. Positions are
// counted from 1 and 0 means "not found"; widths and counts are 8-bit.
#pragma once

#include <cstdint>

#include "util/short_string.h"

char LowerChar(char ch);
ShortStr UpperStr(const ShortStr& text);
ShortStr LowerStr(const ShortStr& text);
// Position (from 1) of the first occurrence of `needle` in `haystack`, ignoring
// ASCII case; 0 when absent or when the needle is empty.
std::uint8_t FindNoCase(const ShortStr& needle, const ShortStr& haystack);
ShortStr ReplaceAllNoCase(const ShortStr& text, const ShortStr& find, const ShortStr& replacement);
ShortStr WithTrailingSlash(const ShortStr& path);
ShortStr RepeatChar(char ch, std::uint8_t count);
ShortStr PadRight(const ShortStr& text, std::uint8_t width, char fill);
ShortStr PadLeft(const ShortStr& text, std::uint8_t width, char fill);
ShortStr PadCentre(const ShortStr& text, std::uint8_t width, char fill);
// The text without its pipe colour codes (the common rule of util/pipe_code.h);
// every other pipe triple stays whole.
ShortStr RemovePipeColours(const ShortStr& text);
// The columns the text takes on screen when a writer with pipe-code rule `rule`
// writes it: its colour codes take none, everything else one each.
std::uint8_t VisibleLength(const ShortStr& text, unsigned rule = 0);
// The width to pad a field to so that `width` columns of it are visible.
std::uint8_t PipeFieldWidth(const ShortStr& text, std::uint8_t width, unsigned rule = 0);
std::int32_t StrToNum(const ShortStr& text);
// Like StrToNum, but tells whether the text was a number at all.
bool ParseNumber(const ShortStr& text, std::int32_t& value);
ShortStr NumToStr(std::int32_t value);
ShortStr TwoDigits(std::int32_t value);
