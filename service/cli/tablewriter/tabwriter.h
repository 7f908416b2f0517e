// TabWriter: an elastic tab-stop filter. Text is cut into cells at tabs; at
// Flush every tab-ended cell is padded to the width of the widest cell of its
// column block (consecutive lines sharing that column) plus the padding, with
// widths counted in runes. The cell after a line's last tab is not aligned.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace jovix::tablewriter {

class TabWriter {
 public:
  struct Options {
    size_t min_width = 0;
    size_t padding = 4;
    char pad_char = ' ';
  };

  TabWriter() = default;
  explicit TabWriter(Options options) : options_(options) {}

  void Write(std::string_view text);
  // Formats everything written since the last flush and returns it.
  std::string Flush();

 private:
  struct Cell {
    size_t size = 0;   // bytes
    size_t width = 0;  // runes
  };

  void TerminateCell();
  void AddLine();
  // Lines are runs of cells_: line i's begin at line_starts_[i].
  size_t LineCount() const { return line_starts_.size(); }
  size_t LineSize(size_t i) const {
    return (i + 1 < line_starts_.size() ? line_starts_[i + 1] : cells_.size()) - line_starts_[i];
  }
  const Cell& CellAt(size_t i, size_t j) const { return cells_[line_starts_[i] + j]; }
  void Format(std::string& out, size_t& pos, size_t line0, size_t line1);
  void WriteLines(std::string& out, size_t& pos, size_t line0, size_t line1);
  void FlushInto(std::string& out);

  Options options_;
  std::string buf_;
  size_t cell_start_ = 0;  // where the current cell's text begins in buf_
  std::vector<Cell> cells_;
  std::vector<size_t> line_starts_{0};
  std::vector<size_t> widths_;
  std::string flushed_;
};

}  // namespace jovix::tablewriter
