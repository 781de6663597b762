#include "console/input_device.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <string>
#include <vector>

#include "console_fixture.h"

using InputDevice = ConsoleFixture;

namespace {
struct KeyCase {
  std::string typed;
  std::vector<int> keys;  // what successive NextKey calls return
};

// Every row of the decoder, the sequences of today's terminals included.
const KeyCase kKeyCases[] = {
    {"\x1b", {27}},
    {"a", {'a'}},
    {"\x7f", {8}},
    {"\x1b[A", {0, 72}},  {"\x1b[B", {0, 80}},  {"\x1b[C", {0, 77}},  {"\x1b[D", {0, 75}},
    {"\x1b[G", {'5'}},    {"\x1b[H", {0, 71}},  {"\x1b[K", {0, 79}},  {"\x1b[U", {0, 81}},
    {"\x1b[V", {0, 73}},  {"\x1b[F", {0, 79}},
    {"\x1b[1~", {0, 71}}, {"\x1b[2~", {0, 82}}, {"\x1b[3~", {0, 83}}, {"\x1b[4~", {0, 79}},
    {"\x1b[5~", {0, 73}}, {"\x1b[6~", {0, 81}}, {"\x1b[7~", {0, 71}}, {"\x1b[8~", {0, 79}},
    {"\x1b[[A", {0, 59}}, {"\x1b[[C", {0, 61}}, {"\x1b[[E", {0, 63}}, {"\x1b[[Z", {0}},
    {"\x1b[15~", {0, 63}}, {"\x1b[17~", {0, 64}}, {"\x1b[18~", {0, 65}}, {"\x1b[19~", {0, 66}},
    {"\x1b[20~", {0, 67}}, {"\x1b[21~", {0, 68}}, {"\x1b[23~", {0, 133}}, {"\x1b[24~", {0, 134}},
    {"\x1b[25~", {0, 86}}, {"\x1b[26~", {0, 87}}, {"\x1b[28~", {0, 88}}, {"\x1b[29~", {0, 89}},
    {"\x1b[31~", {0, 90}}, {"\x1b[32~", {0, 91}}, {"\x1b[33~", {0, 92}}, {"\x1b[34~", {0, 93}},
    {"\x1bOA", {0, 72}},  {"\x1bOB", {0, 80}},  {"\x1bOC", {0, 77}},  {"\x1bOD", {0, 75}},
    {"\x1bOF", {0, 79}},  {"\x1bOH", {0, 71}},  {"\x1bOP", {0, 59}},  {"\x1bOS", {0, 62}},
    {"\x1bOZ", {0}},
    {"\x1bx", {0, 45}},   {"\x1bq", {0, 16}},   {"\x1b" "1", {0, 120}}, {"\x1b=", {0, 131}},
    {"\x1b-", {0, 130}},  {"\x1b\n", {10}},     {"\x1bX", {'X', 27}},   {"\x1b[Z", {'Z', '[', 27}},
    // Modified cursor keys: Ctrl on Left and Right gives the word-move codes.
    {"\x1b[1;5C", {0, 116}}, {"\x1b[1;5D", {0, 115}}, {"\x1b[1;2C", {0, 77}}, {"\x1b[1;3A", {0, 72}},
    {"\x1b[1;5B", {0, 80}},  {"\x1b[1;5H", {0, 71}},  {"\x1b[1;2F", {0, 79}},
    // Cursor position reports yield nothing, whatever their numbers.
    {"\x1b[24;80R", {0}}, {"\x1b[1;1R", {0}}, {"\x1b[9;12R", {0}}, {"\x1b[4;2R", {0}},
    {"\x1b[12;40R", {0}}, {"\x1b[31;5R", {0}},
    // A cut-off sequence still gives the key it had decoded.
    {"\x1b[17", {0, 64}}, {"\x1b[", {0}},
    // Unknown after "[1", "[2", "[3": the byte and the one after it are dropped.
    {"\x1b[1xy", {0}},
};
}  // namespace

TEST_F(InputDevice, DecodesEveryKnownSequence) {
  for (const KeyCase& c : kKeyCases) {
    TInput keys;
    Type(c.typed);
    for (std::size_t i = 0; i < c.keys.size(); ++i)
      EXPECT_EQ(keys.NextKey(), c.keys[i]) << "sequence " << ::testing::PrintToString(c.typed) << " key " << i;
    EXPECT_FALSE(keys.KeyAvailable()) << "left over after " << ::testing::PrintToString(c.typed);
  }
}

TEST_F(InputDevice, BytesArrivingAfterTheWaitAreOrdinaryKeys) {
  TInput keys;
  Type("\x1b");
  // The decoder looks for the next byte 10 ms after the Escape; it comes later.
  EXPECT_EQ(keys.NextKey(), 27);
  Type("[A");
  EXPECT_EQ(keys.NextKey(), '[');
  EXPECT_EQ(keys.NextKey(), 'A');
}

TEST_F(InputDevice, ReadAheadBytesBelongToTheirInstance) {
  TInput first;
  Type("ab");
  EXPECT_EQ(first.NextKey(), 'a');
  TInput second;
  EXPECT_FALSE(second.KeyAvailable());
  EXPECT_EQ(first.NextKey(), 'b');
}

TEST_F(InputDevice, KeyRingHoldsNineteenAndDropsTheRest) {
  TInput keys;
  for (int i = 0; i < 25; ++i) keys.QueueKey(static_cast<std::uint8_t>('A' + i));
  std::string taken;
  for (int i = 0; i < 25; ++i) {
    std::uint8_t key = keys.TakeKey();
    if (key) taken.push_back(static_cast<char>(key));
  }
  EXPECT_EQ(taken, "ABCDEFGHIJKLMNOPQRS");
}

TEST_F(InputDevice, PushedBytesComeFirst) {
  TInput keys;
  Type("c");
  keys.PushInput("ab");
  EXPECT_EQ(keys.NextKey(), 'a');
  EXPECT_EQ(keys.NextKey(), 'b');
  EXPECT_EQ(keys.NextKey(), 'c');
}

TEST_F(InputDevice, AltCodes) {
  EXPECT_EQ(TInput::AltCode('q'), 16);
  EXPECT_EQ(TInput::AltCode('m'), 50);
  EXPECT_EQ(TInput::AltCode('0'), 129);
  EXPECT_EQ(TInput::AltCode('Q'), 0);
  EXPECT_EQ(TInput::AltCode(0), 0);
}

namespace {
int g_closed_calls = 0;
void CountClosed() { ++g_closed_calls; }
}  // namespace

TEST_F(InputDevice, EndOfInputCallsTheClosedHandler) {
  g_closed_calls = 0;
  SetInputClosedHandler(CountClosed);
  TInput keys;
  Type("k");
  CloseKeyboard();
  EXPECT_EQ(keys.NextKey(), 'k');
  EXPECT_EQ(g_closed_calls, 0);
  EXPECT_TRUE(keys.KeyAvailable());  // the end of input is "ready": reading reports it
  EXPECT_EQ(keys.NextKey(), 0);
  EXPECT_EQ(g_closed_calls, 1);
  SetInputClosedHandler(nullptr);
  EXPECT_EQ(keys.NextKey(), 0);  // without a handler a closed input reads as 0 bytes
}
