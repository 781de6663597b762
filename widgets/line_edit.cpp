// LineEdit. Pos is the insertion point (1 to length + 1), First the first
// character shown and Col the cursor's column in the field, so the screen
// cursor sits at x + Col - 1 and Col = Pos - First + 1 after every scroll.
#include "widgets/line_edit.h"

#include <algorithm>

#include "console/console.h"
#include "console/scan_codes.h"
#include "util/string_utils.h"

namespace {

// Runs a blocking key loop that edits a string in memory and keeps its field on the screen in
// step. Keys change the text and three linked numbers (insertion point, first character shown,
// cursor column), which have to move together. Scrolling works the column out again from the other
// two, while single steps shift it alongside the insertion point. Most painting goes through one
// routine that writes text, then fill, then puts the cursor back.
constexpr std::size_t kMaxText = 80;
constexpr std::uint8_t kKeyBackspace = '\b';
constexpr std::uint8_t kKeyEnter = '\r';
constexpr std::uint8_t kKeyCtrlY = 25;
constexpr std::uint8_t kKeyEscape = '\x1b';

class LineEditor {
 public:
  LineEditor(int x, int y, int width, int max_length, char fill, std::uint8_t fill_attr, std::uint8_t text_attr,
             const ShortStr& initial)
      : x_(x),
        y_(y),
        width_(width),
        max_length_(std::min<int>(max_length, kMaxText)),
        fill_(fill),
        fill_attr_(fill_attr),
        text_attr_(text_attr),
        text_(initial) {
    text_.Truncate(kMaxText);
    pos_ = Length() + 1;
    // Text that fills the field shows its tail, with the cursor one column past the field: 30
    // characters in width 20 give first_ 11, pos_ 31 and col_ 21.
    first_ = std::max(1, Length() - width_ + 1);
    col_ = pos_ - first_ + 1;
    MoveTo(x_, y_);
    SetAttribute(text_attr_);
    Redraw();
  }

  ShortStr Run(bool* escaped) {
    // The one place where the reader types: the cursor shows where.
    ShowCursor(true);
    for (;;) {
      std::uint8_t key = GetKey();
      // A zero announces an extended key, so its scan code must be read here or the loop would
      // take it for a typed character.
      if (key == 0) {
        HandleExtended(GetKey());
      } else if (key == kKeyEnter) {
        ShowCursor(false);
        return text_;
      } else if (key == kKeyEscape && escaped != nullptr) {
        ShowCursor(false);
        *escaped = true;
        // Esc returns the text as edited so far, not the initial one.
        return text_;
      } else if (key >= 32 && key <= 254) {
        Insert(static_cast<char>(key));
      } else if (key == kKeyBackspace) {
        Backspace();
      } else if (key == kKeyCtrlY) {
        text_.clear();
        pos_ = first_ = col_ = 1;
        Redraw();
      }
    }
  }

 private:
  int Length() const { return static_cast<int>(text_.size()); }
  // A position past the end of the text counts as not blank.
  bool BlankAt(int pos) const { return pos >= 1 && pos <= Length() && text_[pos - 1] == ' '; }
  void PlaceCursor() { MoveTo(x_ + col_ - 1, y_); }

  // Repaints from field_col to the field's right edge, so fill covers characters left over from a
  // longer text. With width 10, field_col 4 and two characters left, room is 7 and rest 5. At
  // column width + 1 room is 0 and only the cursor moves.
  void DrawFrom(int field_col, int text_pos) {
    int room = width_ - field_col + 1;
    ShortStr shown = text_.substr(text_pos - 1, static_cast<std::size_t>(std::max(room, 0)));
    if (!shown.empty()) WriteAt(x_ + field_col - 1, y_, text_attr_, shown);
    int rest = room - static_cast<int>(shown.size());
    if (rest > 0)
      WriteAt(x_ + field_col - 1 + static_cast<int>(shown.size()), y_, fill_attr_,
              RepeatChar(fill_, static_cast<std::uint8_t>(rest)));
    PlaceCursor();
  }
  void Redraw() { DrawFrom(1, first_); }
  void RedrawFromCursor() { DrawFrom(col_, pos_); }

  void ScrollLeft() {
    if (first_ <= 1) return;
    --first_;
    col_ = pos_ - first_ + 1;
    Redraw();
  }
  void ScrollRight() {
    if (first_ + 1 <= Length() && first_ + 1 <= max_length_) ++first_;
    col_ = pos_ - first_ + 1;
    Redraw();
  }
  void StepLeft() {
    // The scroll leaves col_ at 2 because pos_ has not moved yet; the decrement below brings it
    // back to 1.
    if (col_ == 1) ScrollLeft();
    --pos_;
    --col_;
  }
  void StepRight() {
    // On the last character there is no scroll, so the cursor may step one column past the field.
    if (col_ == width_ && Length() > pos_) ScrollRight();
    ++pos_;
    ++col_;
  }

  void Insert(char ch) {
    if (Length() >= max_length_) return;
    // A field as wide as the limit never needs to scroll for typing.
    if (col_ >= width_ && width_ != max_length_) ScrollRight();
    text_.Insert(static_cast<std::size_t>(pos_ - 1), std::string_view(&ch, 1));
    // After an append pos_ equals Length() and only the new character needs drawing; otherwise the
    // tail has shifted too.
    if (pos_ < Length()) RedrawFromCursor();
    ++pos_;
    ++col_;
    // col_ has already advanced, so the new character's cell is x_ + col_ - 2.
    WriteAt(x_ + col_ - 2, y_, text_attr_, ShortStr(ch));
    PlaceCursor();
  }

  void Backspace() {
    if (pos_ <= 1) return;
    --pos_;
    text_.Erase(static_cast<std::size_t>(pos_ - 1), 1);
    // pos_ is already reduced, so after the scroll col_ is 1 again and the full redraw shows the
    // shortened text.
    if (col_ == 1) {
      ScrollLeft();
    } else {
      --col_;
      RedrawFromCursor();
    }
  }

  void WordLeft() {
    if (pos_ <= 1) return;
    // Leaves the start of a word first, or the loops would stop where they began. In "ab cd",
    // position 6 goes to 4, and 4 goes to 1.
    if (BlankAt(pos_) || BlankAt(pos_ - 1)) StepLeft();
    while (pos_ > 1 && BlankAt(pos_)) StepLeft();
    while (pos_ > 1 && !BlankAt(pos_)) StepLeft();
    if (pos_ > 1 && BlankAt(pos_)) {
      ++pos_;
      ++col_;
    }
    Redraw();
  }

  // Moves past the rest of the word and the one blank after it.
  void WordRight() {
    while (pos_ <= Length()) {
      StepRight();
      if (BlankAt(pos_)) {
        if (pos_ <= Length()) StepRight();
        break;
      }
    }
    PlaceCursor();
  }

  void HandleExtended(std::uint8_t code) {
    switch (code) {
      case ScanCode::Home:
        if (pos_ > 1) {
          pos_ = first_ = col_ = 1;
          Redraw();
        }
        break;
      case ScanCode::Left:
        if (pos_ > 1) {
          StepLeft();
          PlaceCursor();
        }
        break;
      case ScanCode::Right:
        if (pos_ <= Length()) {
          StepRight();
          PlaceCursor();
        }
        break;
      case ScanCode::End:
        pos_ = Length() + 1;
        first_ = std::max(1, Length() - width_ + 1);
        col_ = pos_ - first_ + 1;
        Redraw();
        break;
      case ScanCode::Delete:
        if (pos_ <= Length()) {
          text_.Erase(static_cast<std::size_t>(pos_ - 1), 1);
          RedrawFromCursor();
        }
        break;
      case ScanCode::CtrlLeft: WordLeft(); break;
      case ScanCode::CtrlRight: WordRight(); break;
      default: break;
    }
  }

  int x_, y_, width_, max_length_;
  char fill_;
  std::uint8_t fill_attr_, text_attr_;
  ShortStr text_;
  int pos_ = 1, first_ = 1, col_ = 1;
};

}  // namespace

ShortStr LineEdit(std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t max_length, char fill,
                  std::uint8_t fill_attr, std::uint8_t text_attr, const ShortStr& initial, bool* escaped) {
  // Cleared up front because Run only ever sets it to true.
  if (escaped != nullptr) *escaped = false;
  LineEditor editor(x, y, width, max_length, fill, fill_attr, text_attr, initial);
  return editor.Run(escaped);
}
