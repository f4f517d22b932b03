/*
 * Counts the fields wrapped in apostrophes while a delimited file is scanned, giving CsvDialect
 * the counts and line numbers it judges the quote by. ApostropheCounter takes the chunks of one
 * part in ascending order, keeps its field, comment and line state between them, and writes into
 * the ApostropheValues it was handed, which must outlive it. Positions are absolute file offsets,
 * so a lookup that leaves the chunk can go on in the file. The parts' results are joined by
 * add_part, first part first, because the line lists keep only their first entries.
 */
#include "tavrixcore/engine/csv_apostrophe_values.h"

#include <algorithm>
#include <cstring>

#include "tavrixcore/engine/file_reader_delimited.h"

namespace tavrixcore::engine {

void ApostropheValues::add_part(const ApostropheValues& later, qint64 lines_before) {
  if (delim.isEmpty()) delim = later.delim, comment = later.comment;
  values += later.values;
  holding += later.holding;
  doubled += later.doubled;
  strays += later.strays;
  // A part begins on a line of its own: no line is counted in two parts.
  for (const qint64 l : later.wrapped_lines)
    if (wrapped_lines.size() < SHOWN) wrapped_lines << lines_before + l;
  for (const qint64 l : later.holding_lines)
    if (holding_lines.size() < SHOWN) holding_lines << lines_before + l;
  for (const qint64 l : later.separator_lines)
    if (separator_lines.size() < SHOWN) separator_lines << lines_before + l;
  separator_count += later.separator_count;
  for (const qint64 l : later.doubled_lines)
    if (doubled_lines.size() < DOUBLED_KEPT) doubled_lines << lines_before + l;
  // The count may pass the size of the kept list; counted_lines compares the two to tell whether
  // the list is complete.
  doubled_count += later.doubled_count;
  wrapped_count += later.wrapped_count;
  holding_count += later.holding_count;
  whole = whole && later.whole;
}

ApostropheCounter::ApostropheCounter(ApostropheValues& out, const QByteArray& delim, char comment, const QString& path,
                                     qint64 part_end)
    : out_(out), delim_(delim), comment_(comment), path_(path), part_end_(part_end) {
  // Set before any byte is read, so that a part without a single value still answers
  // counted_under.
  out_.delim = delim_;
  out_.comment = comment_;
}

// The pointer handed out holds only until a call that reads another block, which replaces block_.
qint64 ApostropheCounter::span(qint64 at, const char*& bytes) {
  if (at >= base_ && at < base_ + n_) {
    bytes = p_ + (at - base_);
    return base_ + n_ - at;
  }
  if (block_at_ < 0 || at < block_at_ || at >= block_at_ + block_.size()) {
    if (path_.isEmpty()) return 0;
    if (!file_.isOpen()) {
      file_.setFileName(path_);
      if (!file_.open(QIODevice::ReadOnly)) return 0;
    }
    if (!file_.seek(at)) return 0;
    // At the file's end the block is empty and the result is 0, which at() turns into -1 and
    // value_from into no value.
    block_ = file_.read(1 << 20);
    block_at_ = at;
  }
  bytes = block_.constData() + (at - block_at_);
  return block_at_ + block_.size() - at;
}

int ApostropheCounter::at(qint64 at) {
  const char* bytes = nullptr;
  return span(at, bytes) > 0 ? static_cast<unsigned char>(*bytes) : -1;
}

bool ApostropheCounter::delim_at(qint64 i) {
  if (at(i) != static_cast<unsigned char>(delim_[0])) return false;
  for (qsizetype k = 1; k < delim_.size(); ++k)
    if (at(i + k) != static_cast<unsigned char>(delim_[k])) return false;
  return true;
}

bool ApostropheCounter::value_from(qint64 i, qint64& close, bool& holds, bool& doubled, qint64& ends) {
  const int d0 = static_cast<unsigned char>(delim_[0]);
  for (qint64 j = i + 1;;) {
    // The bytes up to the next apostrophe at once.
    const char* from = nullptr;
    // The search is bounded by MAX_LINE_BYTES, so an apostrophe that nothing closes doesn't drag
    // the rest of the file through here.
    const qint64 left = std::min(span(j, from), i + delimited::MAX_LINE_BYTES + 1 - j);
    if (left <= 0) return false;
    const void* q = memchr(from, '\'', static_cast<size_t>(left));
    const qint64 run = q ? static_cast<const char*>(q) - from : left;
    ends += std::count(from, from + run, '\n');
    if (!holds) holds = memchr(from, '\n', static_cast<size_t>(run)) != nullptr;
    for (const char* s = from; !holds && (s = static_cast<const char*>(memchr(s, d0, from + run - s))); ++s)
      holds = delim_at(j + (s - from));
    j += run;
    // No apostrophe in these bytes: the next round asks span for those that follow.
    if (!q) continue;
    const int next = at(j + 1);
    if (next == '\'') {
      doubled = true;
      j += 2;
      continue;
    }
    // In `'a''b',` opened at 0, the pair at 2 and 3 is stepped over and the close is 5, accepted
    // for the separator at 6.
    close = j;
    return next < 0 || next == '\n' || next == '\r' || (next == d0 && delim_at(j + 1));
  }
}

void ApostropheCounter::count_line(QList<qint64>& lines, qint64& n, qint64& last, qint64 line, int kept) {
  // Lines arrive in ascending order, so comparing with the last one is enough to find a repeat.
  if (line == last) return;
  last = line;
  if (lines.size() < kept) lines << line;
  ++n;
}

void ApostropheCounter::chunk(qint64 offset, const char* p, qint64 n) {
  p_ = p;
  base_ = offset;
  n_ = n;
  const int d0 = static_cast<unsigned char>(delim_[0]);
  const int mark = static_cast<unsigned char>(comment_);
  // A value may end beyond this whole chunk: with offset 1000, n 500 and resume_ 1700, i starts at
  // 700, the loop is skipped and resume_ stays 1700.
  qint64 i = std::max<qint64>(0, resume_ - offset);
  while (i < n) {
    // At a line's start: the lines before the next apostrophe hold no value, and only their line ends count.
    if (record_start_) {
      const void* q = memchr(p + i, '\'', static_cast<size_t>(n - i));
      const qint64 upto = q ? static_cast<const char*>(q) - p : n;
      if (const void* nl = memrchr(p + i, '\n', static_cast<size_t>(upto - i))) {
        const qint64 start = static_cast<const char*>(nl) - p + 1;
        line_ += std::count(p + i, p + start, '\n');
        i = start;
        // record_start_ stays set right after a comment mark, so the jump may have passed that
        // comment's end.
        in_comment_ = false;
        if (i >= n) break;
      }
    }
    const int c = static_cast<unsigned char>(p[i]);
    // The commonest: a byte of a field's text.
    if (c != '\n' && c != d0 && c != '\'' && c != mark) {
      field_start_ = record_start_ = false;
      ++i;
      continue;
    }
    if (in_comment_) {
      if (c == '\n') in_comment_ = false, ++line_, field_start_ = record_start_ = true;
      ++i;
      continue;
    }
    if (c == '\n') {
      ++line_;
      field_start_ = record_start_ = true;
      ++i;
      continue;
    }
    if (c == d0 && delim_at(offset + i)) {
      i += delim_.size();
      field_start_ = true;
      record_start_ = false;
      continue;
    }
    if (record_start_ && comment_ != 0 && c == mark) {
      in_comment_ = true;
      ++i;
      continue;
    }
    if (field_start_ && c == '\'') {
      qint64 close = 0, ends = 0;
      bool holds = false, doubled = false;
      if (value_from(offset + i, close, holds, doubled, ends)) {
        ++out_.values;
        // A value with both a separator and a doubled apostrophe counts as holding alone, which
        // keeps doubled_lines to those with nothing but the doubling.
        if (holds) {
          ++out_.holding;
          count_line(out_.separator_lines, out_.separator_count, last_separator_, line_);
        } else if (doubled) {
          ++out_.doubled;
          count_line(out_.doubled_lines, out_.doubled_count, last_doubled_, line_, ApostropheValues::DOUBLED_KEPT);
        }
        count_line(out_.wrapped_lines, out_.wrapped_count, last_wrapped_, line_);
        if (holds || doubled) count_line(out_.holding_lines, out_.holding_count, last_holding_, line_);
        // Added after the counting, so that a value is listed under the line it begins on.
        line_ += ends;
        // A value that runs on into the next part is counted there too, as its text.
        if (close >= part_end_) out_.whole = false;
        // The step below then passes the closing apostrophe.
        i = close - offset;
      } else {
        // Only the apostrophe itself is passed: separators and line ends after it still split
        // fields.
        ++out_.strays;
      }
    }
    field_start_ = record_start_ = false;
    ++i;
  }
  resume_ = offset + i;
}

}  // namespace tavrixcore::engine
