/*
 * Centres the device screen on the terminal, or composes the notice for one that is too small.
 * SizeNotice wraps each wording in turn and takes the first that fits both width and height.
 */
#include "device/term/placement.h"

#include <algorithm>

#include "device/winsys/canvas.h"

namespace dev::term {

Placement PlaceScreen(int terminalColumns, int terminalRows) {
  if (terminalColumns < winsys::kScreenColumns || terminalRows < winsys::kScreenRows) return {};
  // Halves round down: 101 columns leave 21 over, so 10 go to the left and 11 to the right.
  return {true, (terminalColumns - winsys::kScreenColumns) / 2,
          (terminalRows - winsys::kScreenRows) / 2};
}

namespace {

std::string Size(int columns, int rows, const char* by) {
  return std::to_string(columns) + by + std::to_string(rows);
}

// The words of each wording, longest first; a size is one word.
std::vector<std::vector<std::string>> Wordings(int columns, int rows) {
  // The blanks inside a size belong to its word, so Fill cannot break a line there.
  const std::string needed = Size(winsys::kScreenColumns, winsys::kScreenRows, " x ");
  const std::string now = Size(columns, rows, " x ") + ".";
  const std::string compactNeeded = Size(winsys::kScreenColumns, winsys::kScreenRows, "x");
  return {
      {"Pelmora", "needs", needed + ";", "this", "terminal", "is", now},
      {"Pelmora", "needs", needed + ";", "this", "is", now},
      {"Needs", needed + ";", "is", now},
      {"Needs", compactNeeded + ";", "is", Size(columns, rows, "x") + "."},
      {"Needs", compactNeeded},
  };
}

// The words filled into lines of at most width; nothing when a word is
// wider than that.
std::vector<std::string> Fill(const std::vector<std::string>& words, size_t width) {
  std::vector<std::string> lines;
  for (const std::string& word : words) {
    if (word.size() > width) return {};
    // The 1 is the blank that joins the word to the line.
    if (!lines.empty() && lines.back().size() + 1 + word.size() <= width)
      lines.back() += " " + word;
    else
      lines.push_back(word);
  }
  return lines;
}

}  // namespace

std::vector<std::string> SizeNotice(int terminalColumns, int terminalRows) {
  // A negative width would turn into a huge size_t.
  const size_t width = static_cast<size_t>(std::max(terminalColumns, 0));
  const auto wordings = Wordings(terminalColumns, terminalRows);
  for (const auto& words : wordings) {
    std::vector<std::string> lines = Fill(words, width);
    // On 10 x 5 the first wording takes six lines, so the second, with five, is shown. An empty
    // result means that some word was too wide.
    if (!lines.empty() && static_cast<int>(lines.size()) <= terminalRows) return lines;
  }
  std::string shortest = wordings.back()[0] + " " + wordings.back()[1];
  // Cut to the width: five columns show just "Needs".
  shortest.resize(std::min(shortest.size(), width));
  return {shortest};
}

}  // namespace dev::term
