// The input dialog as the article viewer opens it, from (15, 12) to (67, 17).
// Keys are typed in stages, each when the keyboard waits again, as a reader
// types them; a lone Escape needs a stage of its own.
#include "widgets/input_dialog.h"

#include <string>
#include <utility>
#include <vector>

#include "tests/widgets/widget_fixture.h"

namespace {

class InputDialogTest : public WidgetFixture {
 protected:
  bool Ask(std::vector<std::string> stages, ShortStr& answer) {
    TypeInStages(std::move(stages));
    bool yes = InputDialog(15, 12, 67, 17, "Enter Filename:", answer);
    EXPECT_TRUE(AllStagesTyped());
    return yes;
  }
};

struct ChoiceCase {
  const char* name;
  std::vector<std::string> stages;
  bool yes;
  const char* answer;
};

TEST_F(InputDialogTest, TheChoiceEndsOnlyOnEnterYOrN) {
  const ChoiceCase cases[] = {
      {"Enter twice: the default is YES", {"\r", "\r"}, true, ""},
      {"Enter twice with a name", {"name\r\r"}, true, "name"},
      {"the whole answer in one burst", {"name\ry"}, true, "name"},
      {"Esc in the name field cancels at once", {"name", Keys::Escape}, false, "name"},
      {"y", {"name\r", "y"}, true, "name"},
      {"Y", {"name\r", "Y"}, true, "name"},
      {"n", {"name\r", "n"}, false, "name"},
      {"Right chooses NO", {"name\r", Keys::Right + "\r"}, false, "name"},
      {"Left chooses YES again", {"name\r", Keys::Right + Keys::Left + "\r"}, true, "name"},
      {"blank toggles", {"name\r", " \r"}, false, "name"},
      {"blank twice toggles back", {"name\r", "  \r"}, true, "name"},
      {"Escape in the choice is ignored", {"name\r", Keys::Escape, "n"}, false, "name"},
      {"other keys are ignored", {"name\r", "q" + Keys::Up + "\r"}, true, "name"},
  };
  for (const ChoiceCase& c : cases) {
    ShortStr answer;
    EXPECT_EQ(Ask(c.stages, answer), c.yes) << c.name;
    EXPECT_EQ(answer, c.answer) << c.name;
  }
}

TEST_F(InputDialogTest, TheEditedTextIsKeptWhateverTheChoice) {
  ShortStr answer = "old";
  EXPECT_FALSE(Ask({Keys::Backspace + Keys::Backspace + "ne\r", "n"}, answer));
  EXPECT_EQ(answer, "one");
}

TEST_F(InputDialogTest, TheEditorTakesFortyNineCharactersAtMost) {
  ShortStr answer;
  EXPECT_TRUE(Ask({std::string(55, 'x') + "\r", "y"}, answer));
  EXPECT_EQ(answer.str(), std::string(49, 'x'));
  EXPECT_EQ(RowText(14, 18, 66), std::string(49, 'x'));
  EXPECT_EQ(CellChar(67, 14), '\xDB') << "the art's right edge, untouched by the editor";
}

TEST_F(InputDialogTest, PromptEditorAndButtonsSitWhereTheBoxPutsThem) {
  FillScreen();
  ShortStr answer;
  Ask({"ab\r", "\r"}, answer);
  EXPECT_EQ(RowText(13, 18, 32), "Enter Filename:");
  EXPECT_EQ(RowAttrs(13, 18, 32), std::vector<int>(15, 127));
  // The editor: the text in 112, the rest of its 49 columns filled with 0xB0 in 120.
  EXPECT_EQ(RowText(14, 18, 21), "ab\xB0\xB0");
  EXPECT_EQ(CellAttr(18, 14), 112);
  EXPECT_EQ(CellAttr(20, 14), 120);
  EXPECT_EQ(RowText(14, 64, 66), "\xB0\xB0\xB0");
  // The buttons as drawn before the last key: YES chosen, in white on cyan.
  EXPECT_EQ(RowText(15, 36, 40), " YES ");
  EXPECT_EQ(RowAttrs(15, 36, 40), std::vector<int>(5, 63));
  EXPECT_EQ(RowText(15, 46, 49), " NO ");
  EXPECT_EQ(RowAttrs(15, 46, 49), std::vector<int>(4, 120));
}

TEST_F(InputDialogTest, NoChosenShowsInWhiteOnRed) {
  ShortStr answer;
  Ask({"\r", Keys::Right + "\r"}, answer);
  EXPECT_EQ(RowAttrs(15, 46, 49), std::vector<int>(4, 79));
  EXPECT_EQ(RowAttrs(15, 36, 40), std::vector<int>(5, 120));
}

TEST_F(InputDialogTest, TheArtLandsInTheMirrorAsGlyphsInTheirColours) {
  FillScreen();
  ShortStr answer;
  Ask({"\r", "\r"}, answer);
  // The light falls from the top left: row 12, the top edge, in bright white
  // lower halves, its far corner in grey.
  EXPECT_EQ(RowText(12, 16, 19), "\xDC\xDC\xDC\xDC");
  EXPECT_EQ(CellAttr(16, 12), 15);
  EXPECT_EQ(CellChar(67, 12), '\xDC');
  EXPECT_EQ(CellAttr(67, 12), 7);
  // The left edge bright and shading towards grey, the right edge dark grey,
  // then the black shadow.
  EXPECT_EQ(CellChar(16, 13), '\xDB');
  EXPECT_EQ(CellAttr(16, 13), 15);
  EXPECT_EQ(CellChar(16, 14), '\xB2');
  EXPECT_EQ(CellAttr(16, 14), 0x7F);
  EXPECT_EQ(CellChar(67, 13), '\xDB');
  EXPECT_EQ(CellAttr(67, 13), 8);
  EXPECT_EQ(CellChar(68, 13), ' ');
  EXPECT_EQ(CellAttr(68, 13) & 0x70, 0) << "the shadow is black";
  // Row 16, the bottom edge: dark grey upper halves.
  EXPECT_EQ(RowText(16, 17, 19), "\xDF\xDF\xDF");
  EXPECT_EQ(CellAttr(17, 16), 8);
  // Cursor-forwards leave the cells under them as they were: the column
  // before the box, the shadow's first row and the column after it.
  for (const auto& [x, y] : {std::pair{15, 12}, {15, 14}, {15, 16}, {68, 12}, {69, 12}, {69, 14}, {69, 16}}) {
    EXPECT_EQ(CellChar(x, y), 'Z') << x << "," << y;
    EXPECT_EQ(CellAttr(x, y), 0x13) << x << "," << y;
  }
  for (int y = 12; y <= 16; ++y) {
    EXPECT_EQ(RowText(y, 70, 80), std::string(11, 'Z')) << "the art is 55 columns wide; row " << y;
    EXPECT_EQ(RowText(y, 1, 14), std::string(14, 'Z')) << "row " << y;
    EXPECT_EQ(RowText(y).find('\x1b'), std::string::npos) << "row " << y;
  }
  EXPECT_EQ(RowText(17, 1, 80), std::string(80, 'Z'));
}

TEST_F(InputDialogTest, CursorAndAttributeComeBack) {
  MoveTo(33, 4);
  SetAttribute(0x5A);
  ShortStr answer;
  Ask({"x\r", "n"}, answer);
  EXPECT_EQ(CursorColumn(), 33);
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(CurrentAttribute(), 0x5A);
}

}  // namespace
