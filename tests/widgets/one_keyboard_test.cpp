// One keyboard for every reader: keys typed ahead, in one burst, reach whatever
// reads next, whichever reader took the bytes from the terminal: a lightbar, the
// input dialog, a drawing, the viewer.
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ansi/ansi_display.h"
#include "tests/widgets/widget_fixture.h"
#include "widgets/ansi_viewer.h"
#include "widgets/input_dialog.h"
#include "widgets/lightbar.h"

namespace {

class OneKeyboardTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    char name[] = "/tmp/vesk_keyboard_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    WidgetFixture::TearDown();
    EXPECT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
  // Every key left, as bytes, once the keyboard has nothing more.
  std::string KeysLeft() {
    std::string keys;
    while (ConIn->KeyWithin(50)) keys.push_back(static_cast<char>(GetKey()));
    return keys;
  }
  std::string dir_;
};

TEST_F(OneKeyboardTest, KeysTypedAfterALightbarsEnterReachTheNextReader) {
  TBar bar;
  for (const char* item : {"one", "two", "three"}) bar.AddItem(item);
  Type(Keys::Down + Keys::Enter + "ab" + Keys::Up + "c");
  EXPECT_EQ(bar.Run(5, 5, 10, 3, 0), 1);
  EXPECT_EQ(KeysLeft(), std::string("ab") + '\0' + 'H' + "c");
}

TEST_F(OneKeyboardTest, KeysTypedAfterTheDialogReachTheNextReader) {
  ShortStr answer;
  Type("name\ryrest");
  EXPECT_TRUE(InputDialog(15, 12, 67, 17, "Enter Filename:", answer));
  EXPECT_EQ(answer, "name");
  EXPECT_EQ(KeysLeft(), "rest");
}

// A drawing takes one key at each step and drops it; the keys it did not come
// to are still there when it ends.
TEST_F(OneKeyboardTest, KeysADrawingDidNotTakeSurviveIt) {
  const std::string screen = Write("one.ans", "X");  // a byte, then the end: two steps
  Type("abcd");
  DisplayAnsiFile(ShortStr(screen), 1000);
  EXPECT_EQ(CellChar(1, 1), 'X');
  EXPECT_EQ(KeysLeft(), "cd");
}

// An arrow during a drawing is one key: the drawing takes it whole, so its scan
// code never reaches the next reader as a letter, and it does not stop the
// drawing as an Escape would.
TEST_F(OneKeyboardTest, AnArrowDuringADrawingIsOneKey) {
  const std::string screen = Write("two.ans", "XY");
  Type(Keys::Down + Keys::F5 + "z" + "k");
  DisplayAnsiFile(ShortStr(screen), 1000);
  EXPECT_EQ(RowText(1, 1, 2), "XY") << "the drawing went on to its end";
  EXPECT_EQ(KeysLeft(), "k");
}

// A paste or one network packet: Ctrl-S, the name, Enter and "y" in one burst.
TEST_F(OneKeyboardTest, ABurstOfNameEnterAndYSaves) {
  TViewerSettings settings;
  settings.SaveDir = dir_ + "/";
  const std::string article = Write("article.txt", "first line\r\nsecond line\r\n");
  Type(
      "\x13"
      "burst.txt\ry" +
      Keys::Escape);
  AnsiViewer(article, 7, 22, settings);
  EXPECT_EQ(Read(dir_ + "/burst.txt"), "first line\nsecond line\n");
  EXPECT_EQ(KeysLeft(), "");
}

}  // namespace
