/*
 * Cuts incoming text into cells and lines, buffers them, and writes them out with padded columns.
 * Write stores cell text in buf_ without its separators, while cells_ and line_starts_ record how
 * it divides. FlushInto hands the lines to Format, which finds column blocks recursively and has
 * WriteLines print them. Because buf_ is read through one advancing pos, lines must be printed
 * once each and in order.
 */
#include "service/cli/tablewriter/tabwriter.h"

#include <utility>

#include "platform/text/utf8.h"

namespace jovix::tablewriter {

void TabWriter::TerminateCell() {
  Cell c;
  c.size = buf_.size() - cell_start_;
  c.width = platform::text::RuneCount(std::string_view(buf_).substr(cell_start_));
  cells_.push_back(c);
  cell_start_ = buf_.size();
}

void TabWriter::AddLine() { line_starts_.push_back(cells_.size()); }

void TabWriter::Write(std::string_view text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch != '\t' && ch != '\v' && ch != '\n' && ch != '\f') continue;
    buf_.append(text.substr(start, i - start));
    start = i + 1;
    if (ch == '\t' || ch == '\v') {
      TerminateCell();
      continue;
    }
    TerminateCell();
    // Counted before AddLine, after which the last line is a new, empty one.
    size_t ncells = LineSize(LineCount() - 1);
    AddLine();
    // A line without tabs ends every column block, so it is safe to format
    // what came before it now.
    if (ch == '\f' || ncells == 1) FlushInto(flushed_);
  }
  // The tail stays an open cell, so a later Write can continue it.
  buf_.append(text.substr(start));
}

void TabWriter::WriteLines(std::string& out, size_t& pos, size_t line0, size_t line1) {
  for (size_t i = line0; i < line1; ++i) {
    size_t cells = LineSize(i);
    for (size_t j = 0; j < cells; ++j) {
      const Cell& c = CellAt(i, j);
      if (c.size > 0) {
        out.append(buf_, pos, c.size);
        pos += c.size;
      }
      if (j < widths_.size() && widths_[j] > c.width) {
        out.append(widths_[j] - c.width, options_.pad_char);
      }
    }
    if (i + 1 == LineCount()) {
      // The unterminated text after the last line feed.
      out.append(buf_, pos, buf_.size() - pos);
      pos = buf_.size();
    } else {
      out += '\n';
    }
  }
}

void TabWriter::Format(std::string& out, size_t& pos, size_t line0, size_t line1) {
  // widths_ is a stack whose depth is the column being examined. With padding 4 and no minimum,
  // "a" above "ccc" gives max(1+4, 3+4) = 7, so "a" gets 6 pad characters and "ccc" gets 4.
  size_t column = widths_.size();
  for (size_t cur = line0; cur < line1; ++cur) {
    if (column + 1 >= LineSize(cur)) continue;
    // A cell in this column starts a block: print the lines before it.
    WriteLines(out, pos, line0, cur);
    line0 = cur;
    size_t width = options_.min_width;
    for (; cur < line1; ++cur) {
      if (column + 1 >= LineSize(cur)) break;
      size_t w = CellAt(cur, column).width + options_.padding;
      if (w > width) width = w;
    }
    widths_.push_back(width);
    Format(out, pos, line0, cur);
    widths_.pop_back();
    line0 = cur;
    if (cur == line1) break;
  }
  WriteLines(out, pos, line0, line1);
}

void TabWriter::FlushInto(std::string& out) {
  // Without this, "a\tb" would count as one cell at Flush and come out as "ab".
  if (cell_start_ < buf_.size()) TerminateCell();
  size_t pos = 0;
  Format(out, pos, 0, LineCount());
  buf_.clear();
  cell_start_ = 0;
  cells_.clear();
  line_starts_.assign(1, 0);
  widths_.clear();
}

std::string TabWriter::Flush() {
  FlushInto(flushed_);
  return std::exchange(flushed_, {});
}

}  // namespace jovix::tablewriter
