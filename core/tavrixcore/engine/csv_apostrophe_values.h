#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace tavrixcore::engine {

// The values apostrophes wrap, as a file without double quotes may quote with them: a field an apostrophe opens and
// one closes before a separator, a line end or the file's end, a doubled apostrophe inside being one. A field whose
// closing apostrophe has other text after it, or that none closes, is no value: the apostrophe is its word's
// (`'90s hits`), a stray. Counted beside the scan, under its separator and comment mark, whatever its quote.
struct ApostropheValues {
  static constexpr int SHOWN = 10;  // the lines kept of each list, as many as a note names
  QByteArray delim;                 // the separator they were counted under (empty: not counted)
  char comment = 0;                 // and the comment mark (none: 0)
  qint64 values = 0;
  qint64 holding = 0;  // of them, those holding the separator or a line end
  qint64 doubled = 0;  // those holding a doubled apostrophe and neither of those
  qint64 strays = 0;
  // The 1-based lines the values begin on, once a line: the first SHOWN and their count; the same of the lines of
  // the values holding the separator, a line end or a doubled apostrophe, and of those holding one of the first two.
  QList<qint64> wrapped_lines, holding_lines, separator_lines;
  qint64 wrapped_count = 0, holding_count = 0, separator_count = 0;
  // The lines of the values holding a doubled apostrophe alone, once a line: every one of them while they are at most
  // DOUBLED_KEPT (a repair doubles the apostrophes of the lines it rewrites), and their count.
  static constexpr int DOUBLED_KEPT = 64;
  QList<qint64> doubled_lines;
  qint64 doubled_count = 0;
  // No value runs on past the end of the part it begins in: the counts are those of one pass over the file.
  bool whole = true;

  bool counted_under(const QByteArray& d, char mark) const { return !delim.isEmpty() && delim == d && comment == mark; }
  // Whether the values tell that the apostrophes are the file's quote: some of them keep the separator, a line end
  // or a doubled apostrophe that only the quote reads as a value's, and strays are few beside the values (an
  // apostrophe of a word at a field's start, `'90s hits`, is one of few).
  bool quote_likely() const { return holding + doubled > 0 && strays * 10 < values; }
  // Adds a later part's counts, whose lines follow `lines_before` lines of the file.
  void add_part(const ApostropheValues& later, qint64 lines_before);
};

// Counts the values of one part of a file, handed its bytes a chunk at a time in the file's order from the part's
// start (a line's start). A value looked through past a chunk, or past the part, is read on from the file at `path`
// (none: the chunks end the text).
class ApostropheCounter {
 public:
  ApostropheCounter(ApostropheValues& out, const QByteArray& delim, char comment, const QString& path, qint64 part_end);
  // The chunk of `n` bytes at the file's byte `offset`.
  void chunk(qint64 offset, const char* p, qint64 n);

 private:
  // The bytes from the file's `at` on that are at hand (`bytes`, and how many; 0 past its end): the chunk's where it
  // holds them.
  qint64 span(qint64 at, const char*& bytes);
  // The byte at the file's `at` (-1 past its end).
  int at(qint64 at);
  bool delim_at(qint64 at);
  // The apostrophe at `i` opens a field: whether a value wraps from it, and so where it closes (`close`).
  bool value_from(qint64 i, qint64& close, bool& holds, bool& doubled, qint64& ends);
  // `line` among `lines` (at most `kept` of them) and their count `n`, once a line (`last`: the line counted last).
  void count_line(QList<qint64>& lines, qint64& n, qint64& last, qint64 line, int kept = ApostropheValues::SHOWN);

  ApostropheValues& out_;
  const QByteArray delim_;
  const char comment_;
  const QString path_;
  const qint64 part_end_;
  const char* p_ = nullptr;
  qint64 base_ = 0, n_ = 0;
  qint64 resume_ = 0;  // the file's byte the next chunk goes on from (one a value or a separator ran on to)
  qint64 line_ = 1, last_wrapped_ = 0, last_holding_ = 0, last_separator_ = 0, last_doubled_ = 0;
  bool field_start_ = true, record_start_ = true, in_comment_ = false;
  // The bytes beyond the chunk, read from the file a block at a time.
  QFile file_;
  QByteArray block_;
  qint64 block_at_ = -1;
};

}  // namespace tavrixcore::engine
