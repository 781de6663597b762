// The line editor driven by key bytes through the keyboard pipe.
#include "widgets/line_edit.h"

#include <string>
#include <vector>

#include "tests/widgets/widget_fixture.h"

namespace {

// Left end of the field under test: text index i of an unscrolled field sits in column 10 + i of
// row 5.
constexpr int kX = 10;
constexpr int kY = 5;
// Fill and text differ in colour as well as in glyph, so a row's attributes alone show where the
// text ends.
constexpr std::uint8_t kFillAttr = 8;
constexpr std::uint8_t kTextAttr = 15;

class LineEditTest : public WidgetFixture {
 protected:
  // Enter is added here, so `keys` must not hold one of its own: the editor would return early and
  // leave the rest waiting for the next run. Both sizes are narrowed to 8 bits, so they must stay
  // below 256.
  std::string Edit(const std::string& initial, const std::string& keys, int width = 10, int max_length = 20) {
    Type(keys + Keys::Enter);
    return LineEdit(kX, kY, static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(max_length), '.', kFillAttr,
                    kTextAttr, initial)
        .str();
  }
  // Reads what the last run left on the screen. `width` must equal the one given to Edit, or the
  // text compared is not the field's.
  std::string Field(int width = 10) { return RowText(kY, kX, kX + width - 1); }
};

// `keys` leaves out the final Enter, which Edit supplies.
struct EditCase {
  const char* name;
  const char* initial;
  std::vector<std::string> keys;
  const char* result;
};

TEST_F(LineEditTest, EditingKeys) {
  // The cursor starts after the initial text, so "hello" with two Lefts goes from index 5 to 3 and
  // "_" gives "hel_lo".
  const EditCase cases[] = {
      {"typing", "", {"abc"}, "abc"},
      {"starts at the end of the initial text", "hello", {"!"}, "hello!"},
      {"Home then insert", "hello", {Keys::Home, "X"}, "Xhello"},
      {"Left twice then insert", "hello", {Keys::Left, Keys::Left, "_"}, "hel_lo"},
      {"Left at the start stays", "ab", {Keys::Home, Keys::Left, "_"}, "_ab"},
      {"Right at the end stays", "ab", {Keys::Right, "_"}, "ab_"},
      {"Right after Home", "hello", {Keys::Home, Keys::Right, "_"}, "h_ello"},
      {"End after Home", "hello", {Keys::Home, Keys::End, "_"}, "hello_"},
      {"Backspace", "hello", {Keys::Backspace}, "hell"},
      {"Backspace inside", "hello", {Keys::Left, Keys::Backspace}, "helo"},
      {"Backspace at the start", "hello", {Keys::Home, Keys::Backspace}, "hello"},
      {"Delete", "hello", {Keys::Home, Keys::Delete}, "ello"},
      {"Delete at the end", "hello", {Keys::Delete}, "hello"},
      {"Ctrl-Y empties", "hello", {"\x19", "hi"}, "hi"},
      {"Tab and unknown keys are ignored", "ab", {"\t", Keys::F5, Keys::Insert, "c"}, "abc"},
      {"byte 255 is ignored", "ab", {"\xFF"}, "ab"},
      {"code page 437 letters are kept", "", {"\x82\x84"}, "\x82\x84"},
  };
  for (const EditCase& c : cases) {
    std::string keys;
    for (const std::string& k : c.keys) keys += k;
    EXPECT_EQ(Edit(c.initial, keys), c.result) << c.name;
  }
}

struct WordCase {
  const char* name;
  std::vector<std::string> keys;
  const char* result;  // "_" typed where the cursor ended
};

// In "one two" the words start at 0 and 4 and the end is 7. Ctrl-Left from 7 stops at 4, so the
// marker gives "one _two".
TEST_F(LineEditTest, WordMovesLandOnTheStartOfAWord) {
  const WordCase cases[] = {
      {"word left from the end", {Keys::CtrlLeft}, "one _two"},
      {"word left twice", {Keys::CtrlLeft, Keys::CtrlLeft}, "_one two"},
      {"word left at the start stays", {Keys::Home, Keys::CtrlLeft}, "_one two"},
      {"word right from the start", {Keys::Home, Keys::CtrlRight}, "one _two"},
      {"word right twice reaches the end", {Keys::Home, Keys::CtrlRight, Keys::CtrlRight}, "one two_"},
      {"word right inside a word", {Keys::Home, Keys::Right, Keys::CtrlRight}, "one _two"},
  };
  for (const WordCase& c : cases) {
    std::string keys;
    for (const std::string& k : c.keys) keys += k;
    EXPECT_EQ(Edit("one two", keys + "_"), c.result) << c.name;
  }
}

// The second word starts at index 5; the next Ctrl-Left crosses all three blanks and lands on 0,
// not on a blank.
TEST_F(LineEditTest, WordLeftSkipsRunsOfBlanks) {
  EXPECT_EQ(Edit("ab   cd", Keys::CtrlLeft + Keys::CtrlLeft + "_"), "_ab   cd");
  EXPECT_EQ(Edit("ab   cd", Keys::CtrlLeft + "_"), "ab   _cd");
}

TEST_F(LineEditTest, TheFieldShowsTextThenFillInTheirColours) {
  Edit("hello", Keys::Home + "X");
  EXPECT_EQ(Field(), "Xhello....");
  EXPECT_EQ(RowAttrs(kY, kX, kX + 9), (std::vector<int>{15, 15, 15, 15, 15, 15, 8, 8, 8, 8}));
  EXPECT_EQ(CursorColumn(), kX + 1);
  EXPECT_EQ(CursorRow(), kY);
}

TEST_F(LineEditTest, DeletingRedrawsTheRestAndFillsTheFreedCell) {
  // Delete leaves "ello", Right moves to index 1 and Backspace removes the "e": three letters
  // remain, so column kX + 3 turns to fill.
  Edit("hello", Keys::Home + Keys::Delete + Keys::Right + Keys::Backspace);
  EXPECT_EQ(Field(), "llo.......");
  EXPECT_EQ(CellAttr(kX + 3, kY), kFillAttr);
}

// After typing, the cursor keeps a cell inside the field: with 8 characters in 5 columns the view
// starts at index 4, and the cursor is in the fifth column.
TEST_F(LineEditTest, AFieldNarrowerThanTheTextScrollsSideways) {
  EXPECT_EQ(Edit("", "abcdefgh", 5, 20), "abcdefgh");
  EXPECT_EQ(Field(5), "efgh.");
  EXPECT_EQ(CursorColumn(), kX + 4);

  EXPECT_EQ(Edit("abcdefgh", Keys::Home, 5, 20), "abcdefgh");
  EXPECT_EQ(Field(5), "abcde");
  EXPECT_EQ(CursorColumn(), kX);

  // Left at the first column of the field scrolls back one character.
  std::string six_lefts;
  // The view starts at index 3 with the cursor at 8. Five Lefts reach the field's first column;
  // the sixth moves cursor and view to index 2.
  for (int i = 0; i < 6; ++i) six_lefts += Keys::Left;
  EXPECT_EQ(Edit("abcdefgh", six_lefts, 5, 20), "abcdefgh");
  EXPECT_EQ(Field(5), "cdefg");
  EXPECT_EQ(CursorColumn(), kX);
}

// Unlike typed text, an initial text fills all five columns: the view starts at 8 - 5 = 3, which
// puts the cursor at kX + 5.
TEST_F(LineEditTest, AnInitialTextWiderThanTheFieldShowsItsEnd) {
  Edit("abcdefgh", "", 5, 20);
  EXPECT_EQ(Field(5), "defgh");
  EXPECT_EQ(CursorColumn(), kX + 5) << "just past the field, after the last character";
}

TEST_F(LineEditTest, CharactersBeyondTheMaximumAreIgnored) {
  EXPECT_EQ(Edit("", "abcdefghijkl", 10, 10), "abcdefghij");
  EXPECT_EQ(Field(), "abcdefghij");
  // A full text refuses an insertion at its start too, instead of pushing the last character out.
  EXPECT_EQ(Edit("abcdefghij", Keys::Home + "X", 10, 10), "abcdefghij");
}

// The limit of 80 overrides the larger maximum of 200: the initial 100 characters are cut to 80,
// and "b" finds no room.
TEST_F(LineEditTest, TheTextNeverPassesEightyCharacters) {
  std::string initial(100, 'a');
  EXPECT_EQ(Edit(initial, "b", 40, 200), std::string(80, 'a'));
}

}  // namespace

namespace {

class LineEditEscapeTest : public WidgetFixture {};

// Without the flag pointer Escape is skipped and editing goes on to Enter. With it, Escape returns
// the text typed so far.
TEST_F(LineEditEscapeTest, EscEndsTheEditingOnlyWhenTheCallerAsksForIt) {
  // Esc, then the keys after it, each when the editor waits again.
  TypeInStages({"ab", Keys::Escape, "c\r"});
  EXPECT_EQ(LineEdit(kX, kY, 10, 20, '.', kFillAttr, kTextAttr, "").str(), "abc") << "ignored without a flag";

  bool escaped = false;
  TypeInStages({"xy", Keys::Escape});
  EXPECT_EQ(LineEdit(kX, kY, 10, 20, '.', kFillAttr, kTextAttr, "", &escaped).str(), "xy");
  EXPECT_TRUE(escaped);
  // `escaped` is still true from the run before, so this run shows that ending with Enter sets it
  // back to false.
  Type("z\r");
  EXPECT_EQ(LineEdit(kX, kY, 10, 20, '.', kFillAttr, kTextAttr, "", &escaped).str(), "z");
  EXPECT_FALSE(escaped);
}

}  // namespace
