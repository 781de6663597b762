// TBar: drawing, the wait animation, the cursor keys and the type-ahead search.
#include "widgets/lightbar.h"

#include <algorithm>

#include "console/console.h"
#include "console/scan_codes.h"
#include "util/pipe_code.h"
#include "util/string_utils.h"

namespace {
// WaveStep sleeps this long, so a key pressed during a step is noticed only when the step ends.
constexpr std::uint16_t kWaveStepMs = 60;
constexpr char kMarkAbove = '\xF4';
constexpr char kMarkBelow = '\xF5';
constexpr std::uint8_t kKeyCtrlA = 1;
constexpr std::uint8_t kKeyBackspace = '\b';
constexpr std::uint8_t kKeyEnter = '\r';
constexpr std::uint8_t kKeyCtrlY = 25;
constexpr std::uint8_t kKeyEscape = '\x1b';
}  // namespace

TBar::TBar() = default;
TBar::~TBar() = default;

void TBar::AddItem(const ShortStr& text) {
  Items.push_back(TBItem{text, ShortStr()});
  // Count has to follow Items: the drawing, paging and search code checks its indexes against
  // Count.
  Count = static_cast<std::int32_t>(Items.size());
}

void TBar::DrawItem(std::int32_t index, bool highlighted) {
  const ShortStr& text = Items[static_cast<std::size_t>(index)].Text;
  // The field counts visible columns: the colour codes that the coded writer
  // takes out widen it by their own length. Blanks follow the text, so no code
  // of it is cut short by the end of the text.
  ShortStr field = PadRight(text, PipeFieldWidth(text, static_cast<std::uint8_t>(run_.width), kPipeAnyByte), ' ');
  // Item `top` lands on row y: with top = 10, item 12 is drawn two rows below it.
  WriteCodedAt(run_.x, run_.y + index - run_.top, 7, (highlighted ? HiColor : LoColor) + field);
  // Redraw ends with a highlighted draw, so the callback also runs when the list is repainted and
  // the highlight has not moved.
  if (highlighted && OnHighlight) OnHighlight(Current);
}

void TBar::Redraw() {
  for (int row = 0; row < run_.height; ++row) {
    std::int32_t index = run_.top + row;
    if (index >= 0 && index < Count)
      DrawItem(index, false);
    else
      WriteAt(run_.x, run_.y + row, 7, RepeatChar(' ', static_cast<std::uint8_t>(run_.width)));
  }
  // The highlight is painted over its plain row. Current is not checked here, so callers must keep
  // it inside the window and the list.
  DrawItem(Current, true);
}

void TBar::DrawScrollBar() {
  // The bar covers the window's last column, which item drawing overwrites; Run therefore draws it
  // again before each wait.
  int column = run_.x + run_.width - 1;
  for (int row = 0; row < run_.height; ++row) WriteAt(column, run_.y + row, ScrollAttr, ShortStr(ScrollChar));
  int thumb = 0;
  if (Current == 0)
    thumb = 0;
  else if (Current == Count - 1)
    thumb = run_.height - 1;
  else
    thumb = run_.height * Current / Count;
  WriteAt(column, run_.y + thumb, ThumbAttr, ShortStr(ThumbChar));
}

void TBar::UpdateArrows() {
  char pair[2] = {run_.top >= 2 ? kMarkAbove : ' ', run_.top + run_.height + 1 < Count ? kMarkBelow : ' '};
  // Writes only on a change. The remembered pair starts as two blanks, so a list that needs no
  // marks leaves these cells alone.
  if (pair[0] == run_.arrows[0] && pair[1] == run_.arrows[1]) return;
  run_.arrows[0] = pair[0];
  run_.arrows[1] = pair[1];
  WriteAt(ArrowX, ArrowY, ArrowAttr, ShortStr(std::string_view(pair, 2)));
}

// One step of the case wave: character p of the highlighted text, lower case on
// one pass along the text and upper case on the next.
void TBar::WaveStep() {
  const ShortStr& text = Items[static_cast<std::size_t>(Current)].Text;
  // wave_pos counts from 1. The check covers an empty text, which has no letter to draw but still
  // sleeps below, so the waiting loop does not spin.
  if (run_.wave_pos <= text.size()) {
    ShortStr letter = text.substr(run_.wave_pos - 1, 1);
    if (run_.upper_pass)
      WriteAt(run_.x + static_cast<int>(run_.wave_pos) - 1, run_.y + Current - run_.top, WaveUpperAttr,
              UpperStr(letter));
    else
      WriteAt(run_.x + static_cast<int>(run_.wave_pos) - 1, run_.y + Current - run_.top, WaveLowerAttr,
              LowerStr(letter));
  }
  ++run_.wave_pos;
  SleepMs(kWaveStepMs);
  if (run_.wave_pos > text.size()) {
    run_.wave_pos = 1;
    run_.upper_pass = !run_.upper_pass;
  }
}

void TBar::Search() {
  if (SearchText.empty()) return;
  // Looks from SearchPos to the end without wrapping and matches anywhere in an item, ignoring
  // case because typed text is stored in upper case. A hit becomes the top row; with no hit the
  // highlight stays where it was.
  for (std::int32_t i = std::max<std::int32_t>(SearchPos, 0); i < Count; ++i) {
    if (UpperStr(Items[static_cast<std::size_t>(i)].Text).view().find(SearchText.view()) != std::string_view::npos) {
      run_.top = i;
      Current = i;
      SearchPos = i;
      Redraw();
      return;
    }
  }
}

void TBar::HandleExtended(std::uint8_t code) {
  switch (code) {
    case ScanCode::Home:
      run_.top = 0;
      Current = 0;
      SearchPos = 0;
      Redraw();
      break;
    case ScanCode::End:
      // A list that fits the window keeps its top; only the highlight moves.
      if (run_.height < Count) run_.top = Count - run_.height;
      Current = Count - 1;
      SearchPos = 0;
      Redraw();
      break;
    case ScanCode::Left:
      run_.result = BarResult::Left;
      SearchPos = 0;
      run_.finished = true;
      break;
    case ScanCode::Right:
      run_.result = BarResult::Right;
      SearchPos = 0;
      run_.finished = true;
      break;
    case ScanCode::Up:
      SearchPos = 0;
      // Inside the window only two rows are repainted; at its first row the whole window scrolls
      // by one item.
      if (Current > run_.top) {
        DrawItem(Current, false);
        --Current;
        DrawItem(Current, true);
      } else if (run_.top > 0) {
        --run_.top;
        --Current;
        Redraw();
      }
      break;
    case ScanCode::PgUp:
      SearchPos = 0;
      // With height 5, top 3 goes to the first item, while top 12 with item 14 highlighted becomes
      // top 7 with item 9, on the same row.
      if (run_.top - run_.height < 0) {
        run_.top = 0;
        Current = 0;
      } else {
        run_.top -= run_.height;
        Current -= run_.height;
      }
      Redraw();
      break;
    case ScanCode::Down:
      SearchPos = 0;
      if (Current < Count - 1) {
        if (Current < run_.top + run_.height - 1) {
          DrawItem(Current, false);
          ++Current;
          DrawItem(Current, true);
        } else {
          ++run_.top;
          ++Current;
          Redraw();
        }
      }
      break;
    case ScanCode::PgDn:
      SearchPos = 0;
      if (run_.height < Count) {
        // With 20 items and height 5, top 3 becomes 8 and the highlight takes the first row; from
        // top 14 the test 19 < 19 fails, so the last page is shown with item 19 highlighted.
        if (run_.top + run_.height < Count - 1) {
          run_.top += run_.height;
          Current = run_.top;
        } else {
          run_.top = Count - run_.height;
          Current = Count - 1;
        }
        Redraw();
      }
      break;
    default: break;
  }
}

void TBar::HandleOrdinary(std::uint8_t key) {
  if (key == kKeyEscape) {
    run_.result = BarResult::Escape;
    run_.finished = true;
  } else if (key == kKeyEnter) {
    // The result is taken before the callbacks run, so a callback that changes Current does not
    // change what Run answers.
    run_.result = Current;
    if (OnSelect) OnSelect(Current);
    run_.finished = true;
  }
  // The callback may have drawn over the screen (a hotkey's own window).
  if (OnKey) OnKey(static_cast<char>(key), Current);
  Redraw();

  if (key == kKeyCtrlA) {
    // Steps past the last hit to find the next one, going back to item 0 after the end of the
    // list.
    SearchPos = SearchPos + 1 > Count - 1 ? 0 : SearchPos + 1;
    Search();
  } else if (key >= 32 && key <= 128) {
    SearchText += UpperStr(ShortStr(static_cast<char>(key)));
    // A longer text is searched from the first item again, not from the last hit.
    SearchPos = 0;
    Search();
  } else if (key == kKeyBackspace) {
    if (!SearchText.empty()) SearchText.Truncate(SearchText.size() - 1);
    // The added blank wipes the character just removed from the screen.
    if (SearchX != 0) WriteAt(SearchX, SearchY, SearchAttr, SearchText + ' ');
    SearchPos = 0;
    Search();
  } else if (key == kKeyCtrlY) {
    // Blanks the shown text while its length is still known; this has to come before the clear
    // below.
    if (SearchX != 0) {
      MoveTo(SearchX, SearchY);
      WriteText(RepeatChar(' ', static_cast<std::uint8_t>(SearchText.size())));
    }
    SearchText.clear();
    SearchPos = 0;
  }
}

std::int32_t TBar::Run(std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t height, std::int32_t start) {
  // Resets geometry and animation only; SearchText and SearchPos carry over from an earlier run.
  run_ = RunState();
  run_.x = x;
  run_.y = y;
  run_.width = width;
  run_.height = height;
  // An empty list answers as if Esc were pressed, since Redraw needs an item to highlight.
  if (Count < 1) return BarResult::Escape;
  if (start < 0) start = 0;
  if (start > Count - 1) {
    run_.top = 0;
    Current = 0;
  } else if (start > Count - height) {
    // Near the end the last page is shown full: 20 items, height 5 and start 18 give top 15. The
    // lower bound of 0 serves lists shorter than the window.
    run_.top = std::max(Count - static_cast<std::int32_t>(height), 0);
    Current = start;
  } else {
    run_.top = start;
    Current = start;
  }

  Redraw();
  while (!run_.finished) {
    // The arrows, search text and scroll bar come after the key's redraw and before the wait, so
    // they end up on top of the list.
    if (ShowArrows) UpdateArrows();
    if (SearchX != 0) WriteAt(SearchX, SearchY, SearchAttr, SearchText);
    if (ShowScroll) DrawScrollBar();
    while (!KeyReady()) WaveStep();
    std::uint8_t key = GetKey();
    if (key == 0)
      HandleExtended(GetKey());
    else
      HandleOrdinary(key);
    // After each key the wave starts again at the first letter, in lower case.
    run_.wave_pos = 1;
    run_.upper_pass = false;
  }
  return run_.result;
}
