// The quoting rule of the whole file's scan: a state machine over a file's bytes that follows its quoting, counts its
// records and their fields, and (where asked) the kinds of every column's values. Used by the scan's parts alone.
#pragma once

#include <QByteArray>
#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <vector>

#include "tavrixcore/engine/csv_scan.h"
#include "tavrixcore/engine/csv_value_counts.h"
#include "tavrixcore/engine/csv_value_forms.h"

namespace tavrixcore::engine::quote_rule {

using namespace value_forms;
using namespace value_counts;

// The quoting rule's state over a stream of bytes.
class QuoteRule {
 public:
  // `columns`: where the kinds of the fields' values are counted (none: not counted).
  QuoteRule(char delim, char quote, QuoteScan& scan, bool in_quotes = false, const QByteArray& line = {},
            std::vector<ColumnValues>* columns = nullptr)
      : delim_(delim),
        quote_(quote),
        scan_(scan),
        line_(line),
        state_(in_quotes ? QUOTED : FIELD_START),
        first_open_(in_quotes),
        began_in_quotes_(in_quotes),
        columns_(columns) {
    has_text_ = in_quotes;
    match_ = line_.isEmpty() || in_quotes ? -1 : 0;
  }

  // Whether byte c (at `i` of the chunk begun last) ends a record.
  bool feed(char c, qint64 i = 0) {
    if (c == '\n') ++line_ends_;
    if (state_ == COMMENT && c != '\n' && c != '\r') return false;
    if (c == quote_) ++scan_.quotes;
    if (match_ >= 0 && c != '\n' && c != '\r') match_ = match_ < line_.size() && c == line_[match_] ? match_ + 1 : -1;
    switch (state_) {
      case QUOTED:
        if (c == escape_ && escape_ != 0)
          state_ = ESCAPED;
        else if (c == quote_)
          state_ = QUOTE_IN_QUOTED;
        else if (c == '\n')
          ++scan_.quoted_line_ends;
        return false;
      case ESCAPED:
        // The engine takes the quote, the escape or a line end alone after the escape (a dump's escaped line end).
        if (c != quote_ && c != escape_ && c != '\n' && c != '\r') ++scan_.breaks;
        if (c == '\n') ++scan_.quoted_line_ends;
        state_ = QUOTED;
        return false;
      case QUOTE_IN_QUOTED:
        if (c == quote_) {
          state_ = QUOTED;
          return false;
        }
        ++scan_.quoted_fields;
        state_ = AFTER_CLOSE;
        if (comment_ != 0 && c == ' ') {
          state_ = CLOSE_BLANKS;
          close_blanks_ = 1;
          return false;
        }
        break;
      case SEPARATOR_SPACE:
        // The byte after the delimiter of a separator of the delimiter and a space: with the space, the field ends at
        // the delimiter; else the delimiter is the field's text, as the engine reads it.
        if (c == ' ') {
          end_pending_field(i);
          return false;
        }
        keep_pending_as_text();
        break;
      case CLOSE_BLANKS:
        if (c == ' ') {
          ++close_blanks_;
          return false;
        }
        // Blanks after a closing quote are the field's text before a comment mark; before anything else, they break
        // the quoting as any text there does.
        if (c == delim_ || c == '\n' || c == '\r') ++scan_.breaks;
        if (c != comment_) close_blanks_ = 0;
        state_ = AFTER_CLOSE;
        break;
      default:
        break;
    }
    // A comment mark outside quotes: the field ends at it, and the line's text after it is left out (a line of a
    // comment alone is no record).
    if (c == comment_ && comment_ != 0 && state_ != COMMENT) {
      comment_at(i);
      return false;
    }
    if (c == '\n' || c == '\r') {
      end_record(c, i);
      return true;
    }
    has_text_ = true;
    if (c == delim_ && space_after_) {
      pend_separator(i);
    } else if (c == delim_) {
      if (columns_ && (!first_open_ || first_counted_)) end_field(i);
      ++fields_;
      state_ = FIELD_START;
      quoted_field_ = false;
    } else if (state_ == FIELD_START) {
      state_ = c == quote_ ? QUOTED : UNQUOTED;
      quoted_field_ = c == quote_;
      quoted_in_chunk_ = quoted_field_;
      field_begin_ = i;
    } else if (state_ == AFTER_CLOSE || c == quote_) {
      ++scan_.breaks;
      if (state_ == AFTER_CLOSE && c == ' ') ++scan_.blanks_after_close;
      if (state_ == UNQUOTED) ++scan_.quotes_in_fields;
      state_ = UNQUOTED;
    }
    return false;
  }

  // What feed does with byte c, the commonest steps of a quoted field taken here inline: a byte inside quotes, a
  // closing quote's separator, a field's opening quote.
  void feed_fast(char c, qint64 i) {
    if (match_ < 0 && escape_ == 0) {
      if (state_ == QUOTED) {
        if (c == quote_) {
          ++scan_.quotes;
          state_ = QUOTE_IN_QUOTED;
        } else if (c == '\n') {
          ++line_ends_;
          ++scan_.quoted_line_ends;
        }
        return;
      }
      if (state_ == QUOTE_IN_QUOTED && c == delim_ && plain_delim_) {
        ++scan_.quoted_fields;
        state_ = AFTER_CLOSE;
        end_unquoted_field(i);
        return;
      }
      if (state_ == FIELD_START && c == quote_ && plain_quote_) {
        ++scan_.quotes;
        has_text_ = true;
        state_ = QUOTED;
        quoted_field_ = quoted_in_chunk_ = true;
        field_begin_ = i;
        return;
      }
    }
    feed(c, i);
  }

  // A line end outside quotes (`c` at `i`): the record ends, and the next begins.
  void end_record(char c, qint64 i) {
    const bool ended = state_ == COMMENT;  // the last field ended at a comment mark
    record_bytes_.end_at(chunk_at_ + i);
    if (first_open_) {
      // A record begun before this part: its fields are joined to those of its beginning.
      if (columns_ && first_counted_ && !ended) end_field(i);
      first_fields_ = fields_;
      first_open_ = false;
    } else if (has_text_) {
      count_record(fields_);
      ++records_ended_;
      if (columns_ && !ended) end_field(i);
    }
    if (match_ == line_.size() && !line_.isEmpty()) scan_.lines_like << record_line_;
    match_ = line_.isEmpty() ? -1 : 0;
    record_line_ = line_ends_ + (c == '\n' ? 1 : 0);
    fields_ = 1;
    has_text_ = false;
    state_ = FIELD_START;
    quoted_field_ = false;
  }

  // Whether no comment mark is given and the separator is one byte other than the quote: feed_plain_block takes the
  // steps wherever the record is known not to be the line looked for.
  bool plain() const { return comment_ == 0 && delim_ != quote_ && !space_after_ && escape_ == 0; }
  // The record may still be the line looked for: its bytes are fed one by one.
  bool matching() const { return match_ >= 0; }
  // What feed_chunk does with the bytes [from, end) of a block of at most 64 begun at `block`, whose marks_of are
  // `marks`, where the rule is plain() and not matching(): the same steps, the state held at hand between the marks and
  // a field's commonest steps taken here (a byte after a closing quote, a separator, a quoted field's opening and
  // closing quotes and line ends). Returns where it stopped: `end`, or the start of a record that may be the line
  // looked for (`n`: the chunk's size).
  qint64 feed_plain_block(const char* p, qint64 block, qint64 from, qint64 end, quint64 marks, qint64 n) {
    qint64 quotes = 0;
    State st = state_;
    for (qint64 i = from; i < end; ++i) {
      if (st == QUOTE_IN_QUOTED || st == AFTER_CLOSE) {
        // Every byte fed.
        const char c = p[i];
        if (st == QUOTE_IN_QUOTED && c == quote_) {
          ++quotes;
          st = QUOTED;
        } else if (st == QUOTE_IN_QUOTED && c == delim_) {
          ++scan_.quoted_fields;
          state_ = AFTER_CLOSE;
          end_unquoted_field(i);
          st = FIELD_START;
        } else if (c == '\n' || c == '\r') {
          if (c == '\n') ++line_ends_;
          if (st == QUOTE_IN_QUOTED) ++scan_.quoted_fields;
          state_ = AFTER_CLOSE;
          end_record(c, i);
          st = FIELD_START;
          if (match_ >= 0 && !tell_line(p, i + 1, n)) {
            scan_.quotes += quotes;
            return i + 1;
          }
        } else {
          state_ = st;
          feed(c, i);
          st = state_;
        }
        continue;
      }
      // The bytes between the marks only add text to the field.
      const qint64 j = i - block;
      if (st == FIELD_START && !(marks >> j & 1)) {
        has_text_ = true;
        st = UNQUOTED;
        quoted_field_ = false;
        field_begin_ = i;
      }
      const quint64 ahead = marks & (~quint64(0) << j);
      if (!ahead) break;
      i = block + std::countr_zero(ahead);
      const char c = p[i];
      if (st == QUOTED) {
        if (c == quote_) {
          ++quotes;
          st = QUOTE_IN_QUOTED;
          // The commonest bytes after a closing quote: a separator, then the next field's opening quote.
          if (i + 1 < end && p[i + 1] == delim_) {
            ++i;
            ++scan_.quoted_fields;
            state_ = AFTER_CLOSE;
            end_unquoted_field(i);
            st = FIELD_START;
            if (i + 1 < end && p[i + 1] == quote_) {
              ++i;
              ++quotes;
              has_text_ = true;
              st = QUOTED;
              quoted_field_ = quoted_in_chunk_ = true;
              field_begin_ = i;
            }
          }
        } else if (c == '\n') {
          ++line_ends_;
          ++scan_.quoted_line_ends;
        }
      } else if (c == delim_) {
        state_ = st;
        end_unquoted_field(i);
        st = FIELD_START;
      } else if (st == FIELD_START && c == quote_) {
        ++quotes;
        has_text_ = true;
        st = QUOTED;
        quoted_field_ = quoted_in_chunk_ = true;
        field_begin_ = i;
      } else if (c == '\n' || c == '\r') {
        if (c == '\n') ++line_ends_;
        state_ = st;
        end_record(c, i);
        st = FIELD_START;
        if (match_ >= 0 && !tell_line(p, i + 1, n)) {
          scan_.quotes += quotes;
          return i + 1;
        }
      } else {
        state_ = st;
        feed(c, i);
        st = state_;
      }
    }
    state_ = st;
    scan_.quotes += quotes;
    return end;
  }

  // At the start `s` of a record (of the chunk's `n` bytes) that may be the line looked for: whether feed_plain_block
  // may go on. Where its first bytes, before any line end, tell it from the line, it is not the line, as feed finds
  // byte by byte. A line end first ends an empty record, and the next is told at its own start.
  bool tell_line(const char* p, qint64 s, qint64 n) {
    const qsizetype size = line_.size();
    for (qsizetype k = 0; s + k < n; ++k) {
      const char c = p[s + k];
      if (c == '\n' || c == '\r') return k == 0;
      if (k == size || c != line_[k]) {
        match_ = -1;
        return true;
      }
    }
    return false;
  }

  // Whether the bytes that marks_of leaves out only add text to the field, as skip finds; else every byte is fed.
  bool skips_plain_bytes() const {
    // With a comment mark, every byte outside quotes is fed.
    return match_ < 0 && (skipping_states_ >> state_ & 1U);
  }
  // `mark`: the text after it outside quotes is a comment, to the line's end.
  void comment_with(char mark) {
    comment_ = mark;
    skipping_states_ = 1U << QUOTED | 1U << COMMENT | (mark == 0 ? 1U << UNQUOTED | 1U << FIELD_START : 0U);
    plain_delim_ = delim_ != quote_ && (mark == 0 || delim_ != mark);
    plain_quote_ = quote_ != delim_ && (mark == 0 || quote_ != mark);
  }
  // What feed does with a separator outside quotes (skips_plain_bytes holds): the field ends.
  void end_unquoted_field(qint64 i) {
    has_text_ = true;
    if (space_after_) return pend_separator(i);
    if (columns_ && (!first_open_ || first_counted_)) end_field(i);
    ++fields_;
    state_ = FIELD_START;
    quoted_field_ = false;
  }
  // The separator is the delimiter and a space (", ").
  void separator_with_space() { space_after_ = true; }
  // `mark` (other than the quote) escapes the quote or itself inside quotes: every byte of a quoted field is fed.
  void escape_with(char mark) {
    if (mark == 0 || mark == quote_) return;
    escape_ = mark;
    skipping_states_ &= ~(1U << QUOTED);
  }
  bool outside_quotes() const { return state_ == UNQUOTED || state_ == FIELD_START; }
  // A field's first byte, one that marks_of leaves out: what feed does with it.
  void begin_unquoted(qint64 i) {
    if (state_ != FIELD_START) return;
    has_text_ = true;
    state_ = UNQUOTED;
    quoted_field_ = false;
    field_begin_ = i;
  }

  // The chunk whose bytes feed sees next, and the end of it: an unquoted field that runs on keeps its first bytes.
  void begin_chunk(const char* p) {
    chunk_ = p;
    chunk_end_ = nullptr;
    quoted_in_chunk_ = false;
  }
  // The chunk's bytes end at `end`: a value 16 bytes before it is read 16 bytes at a time.
  void chunk_ends_at(const char* end) { chunk_end_ = end; }
  // A quoted field that runs on keeps its bytes from its opening quote, where that is at hand.
  void end_chunk(qint64 n) {
    // Where the quoted field open at the chunk's end began, if in this chunk.
    if (quoted_in_chunk_ && quoted_field_ && (in_quotes() || state_ == QUOTE_IN_QUOTED || state_ == CLOSE_BLANKS))
      open_quote_at_ = chunk_at_ + field_begin_;
    chunk_at_ += n;
    if (!columns_) return;
    if (state_ == SEPARATOR_SPACE) return carry_pending_field();
    carry_field(n);
  }
  // The bytes of the field open at the chunk's end, up to `n`, carried over to the next chunk.
  void carry_field(qint64 n) {
    const bool quoted = quoted_field_ && (in_quotes() || state_ == QUOTE_IN_QUOTED || state_ == CLOSE_BLANKS) &&
                        (quoted_in_chunk_ || quoted_carry_);
    if (!quoted && (state_ != UNQUOTED || quoted_field_)) return;
    const qint64 room = ColumnValues::KEPT_TEXT + (quoted ? 2 : 0) - carry_.size();
    // A long value keeps its first bytes, the text kept of it.
    if (n - field_begin_ > room) carry_long_ = true;
    carry_.append(chunk_ + field_begin_, std::min(n - field_begin_, std::max<qint64>(room + 1, 0)));
    quoted_carry_ = quoted;
    field_begin_ = 0;
  }
  bool too_wide() const { return too_wide_; }
  // The records of one width in a row are counted here and added to the scan's map when another width comes, or
  // at the end.
  void flush_records() {
    if (run_records_ > 0) scan_.records_by_fields[run_fields_] += run_records_;
    run_records_ = 0;
  }

  bool in_quotes() const { return state_ == QUOTED || state_ == ESCAPED; }

  // A delimiter at `i` outside quotes under a separator of the delimiter and a space: the next byte tells whether it
  // ends the field.
  void pend_separator(qint64 i) {
    pending_state_ = state_;
    pending_at_ = i;
    pending_carried_ = false;
    state_ = SEPARATOR_SPACE;
  }
  // The space after a pending delimiter (`i`: the space's byte): the field ends at the delimiter.
  void end_pending_field(qint64 i) {
    state_ = pending_state_;
    if (pending_carried_) {
      // The delimiter was the last byte of the chunk before: the field's bytes are carried, without it.
      if (columns_ && (!first_open_ || first_counted_)) end_field(i);
    } else if (columns_ && (!first_open_ || first_counted_)) {
      end_field(pending_at_);
    }
    ++fields_;
    state_ = FIELD_START;
    quoted_field_ = false;
  }
  // A pending delimiter with no space after it: the field's text, the field going on (after a closing quote, text
  // that breaks the quoting).
  void keep_pending_as_text() {
    ++scan_.lone_separators;
    if (pending_carried_ && !carry_long_) carry_.append(delim_);
    if (pending_state_ == FIELD_START) {
      field_begin_ = pending_carried_ ? 0 : pending_at_;
      quoted_field_ = false;
    } else if (pending_state_ == AFTER_CLOSE) {
      ++scan_.breaks;
    }
    state_ = UNQUOTED;
  }
  // The chunk ends on a pending delimiter: the field's bytes before it are carried, as the field's state holds them.
  void carry_pending_field() {
    pending_carried_ = true;
    if (pending_state_ == FIELD_START) return;
    state_ = pending_state_ == AFTER_CLOSE ? QUOTE_IN_QUOTED : pending_state_;
    carry_field(pending_at_);
    state_ = SEPARATOR_SPACE;
  }
  // The values of the record begun before this part are counted too: the quoted one it begins inside as column
  // `column`, the record beginning at `line`.
  void count_first_record(qint64 column, qint64 line) {
    first_counted_ = first_open_;
    first_column_ = column;
    record_line_ = line;
    quoted_field_ = true;
  }
  // The first bytes of the quoted value the part begins inside, from its opening quote (at most a kept text's and
  // its quotes, and one more), and the bytes from that quote to the part's start: its value is counted as one
  // carried over from chunks before.
  void carry_first_value(const QByteArray& head, qint64 length) {
    if (!columns_ || !first_counted_) return;
    constexpr qint64 room = ColumnValues::KEPT_TEXT + 2;
    carry_ = head.left(room + 1);
    carry_long_ = length > room;
    quoted_carry_ = true;
  }
  // The byte of the part, from its start, at which the quoted field open at its end began (-1: before the part, or
  // none open).
  qint64 open_quote_at() const { return !in_quotes() || (first_open_ && fields_ == 1) ? -1 : open_quote_at_; }
  // Whether every field of the part was counted.
  bool counted_every_field() const { return (!began_in_quotes_ || first_counted_) && !too_wide_; }
  qint64 open_line() const { return record_line_; }
  // The fields of the record a part began inside (0: it did not end in the part), and of the record still open.
  qint64 first_fields() const { return first_fields_; }
  bool first_open() const { return first_open_; }
  qint64 open_fields() const { return fields_; }
  qint64 line_ends() const { return line_ends_; }
  const RecordBytes& record_bytes() const { return record_bytes_; }
  qint64 bytes_fed() const { return chunk_at_; }

 private:
  // The comment mark at `i`, outside quotes: the field ends at it (a quoted one at its closing quote, where blanks
  // follow that); a comment alone on its line, or after a record's values.
  void comment_at(qint64 i) {
    const qint64 line = line_ends_ + 1;
    // pandas reads a mark right after a closing quote as the field's text, not as a comment.
    if (state_ == AFTER_CLOSE && close_blanks_ == 0) ++scan_.marks_after_close;
    if (columns_ && has_text_ && (!first_open_ || first_counted_)) end_field(i);
    if (close_blanks_ > 0) {
      if (first_open_)
        scan_.blank_closes_placed = false;
      else
        scan_.blank_closes << QuoteScan::BlankClose{records_ended_, fields_ - 1, close_blanks_, line};
      close_blanks_ = 0;
    }
    QuoteScan::Lines& lines = has_text_ ? scan_.commented : scan_.comment_lines;
    if (lines.first.size() < ColumnValues::FIRST_LINES) lines.first << line;
    ++lines.count;
    state_ = COMMENT;
  }
  void count_record(qint64 fields) {
    if (fields != run_fields_) {
      flush_records();
      run_fields_ = fields;
      run_lines_wanted_ = scan_.first_lines_by_fields.value(fields).size() < ColumnValues::FIRST_LINES;
    }
    ++run_records_;
    // The lines of a width's first records, in the order met.
    if (run_lines_wanted_) {
      QList<qint64>& lines = scan_.first_lines_by_fields[fields];
      lines << record_line_;
      run_lines_wanted_ = lines.size() < ColumnValues::FIRST_LINES;
    }
  }

  // The field that ends at `i` of the chunk, counted by the kind of its value.
  void end_field(qint64 i) {
    const qint64 k = fields_ - 1 + (first_open_ ? first_column_ : 0);
    if (k >= counted_columns_ && !add_columns(k)) return;
    ColumnValues& column = column_values_[k];
    column.quoted += quoted_field_;
    // The commonest: a value whole in the chunk, nothing carried, whose kind keeps nothing but its counts.
    if (carry_long_ || quoted_carry_ || !carry_.isEmpty()) return end_field_fully(i, column);
    const char* value = chunk_ + field_begin_;
    qsizetype size = i - field_begin_;
    if (quoted_field_) {
      ++value;
      size -= 2;
      if (!quoted_in_chunk_ || close_blanks_ != 0 || size <= 0 || size > ColumnValues::KEPT_TEXT ||
          value[size] != quote_ || column.quoted_lines.size() < ColumnValues::FIRST_LINES)
        return end_field_fully(i, column);
    } else if (state_ == FIELD_START) {
      column.add(ColumnValues::EMPTY, record_line_);
      return;
    }
    // Plain text in a column whose first other values are kept: one more other value, and nothing else to keep.
    if (plain_alone_[static_cast<size_t>(k)] && value_forms::plain_text(value, size)) {
      ++column.count[ColumnValues::OTHER];
      return;
    }
    ColumnValues::Detail detail;
    CommaDecimal comma;
    const ColumnValues::Kind kind = kind_of_value(value, size, detail, &comma);
    const qint64 seen = column.count[kind];
    switch (kind) {
      case ColumnValues::OTHER:
        // A decimal comma's number past the first other values: what count_other and count_marked count of it.
        if (!comma.found || seen < ColumnValues::FIRST_LINES) break;
        ++column.count[kind];
        ++column.odd_others;
        ++column.comma_decimals;
        value_counts::count_comma_places(column, comma.whole_digits, comma.scale, value, size, record_line_);
        if (column.unmarked_lines.size() >= ColumnValues::FIRST_LINES) plain_alone_[static_cast<size_t>(k)] = 1;
        return;
      case ColumnValues::INTEGER:
        if (seen < ColumnValues::FIRST_LINES || detail.leading_zero) break;
        ++column.count[kind];
        column.whole_digits = std::max(column.whole_digits, detail.whole_digits);
        return;
      case ColumnValues::DECIMAL:
        if (seen < ColumnValues::FIRST_LINES || detail.scale == 3 ||
            column.unmarked_lines.size() < ColumnValues::FIRST_LINES)
          break;
        ++column.count[kind];
        column.fractions += detail.fraction;
        column.whole_digits = std::max(column.whole_digits, detail.whole_digits);
        column.scale = std::max(column.scale, detail.scale);
        return;
      case ColumnValues::TIMESTAMP:
      case ColumnValues::DATE:
      case ColumnValues::TIME: {
        const int minutes = kind == ColumnValues::TIMESTAMP && (detail.form & ColumnValues::NO_SECONDS) ? 1 : 0;
        if (seen < ColumnValues::FIRST_LINES || column.unmarked_lines.size() < ColumnValues::FIRST_LINES ||
            (kind == ColumnValues::TIMESTAMP && !stamp_form_kept(column, detail.form)))
          break;
        ++column.count[kind];
        column.forms |= detail.form;
        column.far_times += detail.far;
        column.minute_stamps += minutes;
        return;
      }
      default:
        break;
    }
    count_kind(column, kind, detail, value, size);
  }

  // The columns counted grow to hold column `k`; false where it is beyond the columns counted.
  [[gnu::noinline]] bool add_columns(qint64 k) {
    if (k >= QuoteScan::MAX_COLUMNS) {
      too_wide_ = true;
      return false;
    }
    if (columns_->size() <= static_cast<size_t>(k)) columns_->resize(static_cast<size_t>(k) + 1);
    plain_alone_.resize(columns_->size());
    column_values_ = columns_->data();
    counted_columns_ = static_cast<qint64>(columns_->size());
    return true;
  }

  // The field that ends at `i`, of `column`, wherever its bytes are and whatever its kind keeps of it.
  [[gnu::noinline]] void end_field_fully(qint64 i, ColumnValues& column) {
    ColumnValues::Kind kind = ColumnValues::OTHER;
    ColumnValues::Detail detail;
    const char* value = nullptr;  // the value's bytes, where they are at hand
    qsizetype size = 0;
    if (quoted_field_) {
      kind = ColumnValues::OTHER;
      // The field's bytes from its opening quote to `i`, in this chunk or carried from the chunks before; none where
      // it began before this part.
      const char* field = nullptr;
      qint64 length = 0;
      if (quoted_carry_ && !carry_long_) {
        carry_.append(chunk_ + field_begin_, i - field_begin_);
        field = carry_.constData();
        length = carry_.size();
      } else if (quoted_in_chunk_) {
        field = chunk_ + field_begin_;
        length = i - field_begin_;
      }
      if (field) length -= close_blanks_;  // the blanks after its closing quote, before a comment mark
      // The value between its quotes: of the kind its text is, as an unquoted one (a doubled quote inside is other
      // text); two quotes alone are a missing value, as the engine reads them.
      const qint64 n = length - 2;
      const bool closed = field && n >= 0 && field[length - 1] == quote_;
      const bool known = closed && n <= ColumnValues::KEPT_TEXT;
      if (closed && n > 0) {
        value = field + 1;
        size = n;
        // Else a long value: other text, its bytes at hand for the text kept of it.
        if (known) kind = kind_of_value(value, size, detail);
      } else if (closed) {
        kind = ColumnValues::EMPTY;
      }
      keep_quoted(column, known ? field + 1 : nullptr, n, record_line_);
    } else if (state_ == FIELD_START) {
      kind = ColumnValues::EMPTY;
    } else if (carry_long_ || !carry_.isEmpty()) {
      if (!carry_long_ && carry_.size() + i - field_begin_ <= ColumnValues::KEPT_TEXT) {
        carry_.append(chunk_ + field_begin_, i - field_begin_);
        value = carry_.constData();
        size = carry_.size();
        kind = kind_of_value(value, size, detail);
      }
    } else {
      value = chunk_ + field_begin_;
      size = i - field_begin_;
      kind = kind_of_value(value, size, detail);
    }
    count_kind(column, kind, detail, value, size);
    if (!carry_.isEmpty() || carry_long_) {
      carry_.clear();
      carry_long_ = false;
    }
    quoted_carry_ = false;
  }

  // A value of `kind` counted, and what its kind keeps of it.
  [[gnu::noinline]] void count_kind(ColumnValues& column, ColumnValues::Kind kind, const ColumnValues::Detail& detail,
                                    const char* value, qsizetype size) {
    column.add(kind, record_line_);
    switch (kind) {
      case ColumnValues::EMPTY:
        break;
      case ColumnValues::INTEGER:
      case ColumnValues::LONG_INTEGER:
        column.whole_digits = std::max(column.whole_digits, detail.whole_digits);
        if (detail.inexact) ++column.inexact_wholes;
        if (detail.leading_zero) keep_leading_zero(column, value, size, record_line_);
        break;
      case ColumnValues::DECIMAL:
        column.fractions += detail.fraction;
        column.whole_digits = std::max(column.whole_digits, detail.whole_digits);
        column.scale = std::max(column.scale, detail.scale);
        // A DECIMAL is of a marked form only as a whole number with dots between thousands: three digits after its
        // point.
        if (detail.scale == 3)
          count_marked(column, kind, value, size, record_line_);
        else if (column.unmarked_lines.size() < ColumnValues::FIRST_LINES)
          keep_unmarked(column, value, size, record_line_);
        break;
      case ColumnValues::OTHER:
      case ColumnValues::MISSING_WORD:
        count_other(column, kind, value, size);
        // The first other values and those of no marked form kept: plain text keeps nothing more.
        if (kind == ColumnValues::OTHER && column.count[kind] >= ColumnValues::FIRST_LINES &&
            column.unmarked_lines.size() >= ColumnValues::FIRST_LINES)
          plain_alone_[static_cast<size_t>(&column - column_values_)] = 1;
        break;
      case ColumnValues::TIMESTAMP:
        keep_stamp(column, detail.form, value, size, record_line_);
        [[fallthrough]];
      case ColumnValues::DATE:
      case ColumnValues::TIME:
        column.forms |= detail.form;
        column.far_times += detail.far;
        [[fallthrough]];
      default:  // true or false, a dump's \N
        if (column.unmarked_lines.size() < ColumnValues::FIRST_LINES) keep_unmarked(column, value, size, record_line_);
    }
  }

  // The kind of a value's bytes, whole numbers and decimals in the chunk read 16 bytes at a time.
  [[gnu::always_inline]] ColumnValues::Kind kind_of_value(const char* value, qsizetype size,
                                                          ColumnValues::Detail& detail,
                                                          CommaDecimal* comma = nullptr) const {
    ColumnValues::Kind kind;
    // Four digits and a dash: value_kind's reading of a date or a timestamp.
    if (size >= 10 && value[4] == '-' && digits_in(eight_bytes(value), 0xFFFFFFFFULL))
      return time_kind(value, size, detail.form, detail.far);
    const auto at = reinterpret_cast<quintptr>(value);
    if (size <= 16 && at >= reinterpret_cast<quintptr>(chunk_) && at + 16 <= reinterpret_cast<quintptr>(chunk_end_) &&
        number_kind_at_once(value, size, kind, detail, comma))
      return kind;
    return value_kind(value, size, detail);
  }

  // An OTHER value (its marked form, where its bytes are at hand) or a missing value's word: counted, and its text
  // kept.
  [[gnu::noinline]] void count_other(ColumnValues& column, ColumnValues::Kind kind, const char* value, qsizetype size) {
    if (kind == ColumnValues::OTHER) {
      if (!value || !value_forms::plain_text(value, size)) {
        ++column.odd_others;
        if (column.count[kind] <= ColumnValues::FIRST_LINES) column.first_odd |= 1U << (column.count[kind] - 1);
      }
      if (value && size > 0 && value_forms::far_year_time(value, size)) ++column.far_years;
      if (value && size > 0)
        count_marked(column, kind, value, size, record_line_);
      else if (column.unmarked_lines.size() < ColumnValues::FIRST_LINES)
        keep_unmarked(column, value, size, record_line_);
    }
    // A long value the chunks cut: its first bytes, carried.
    if (!value && carry_long_ && carry_.size() > ColumnValues::KEPT_TEXT + (quoted_carry_ ? 1 : 0))
      keep_text(column, kind, carry_.constData() + (quoted_carry_ ? 1 : 0), carry_.size() - (quoted_carry_ ? 1 : 0));
    else
      keep_text(column, kind, value, size);
    if (kind == ColumnValues::MISSING_WORD) count_missing_word(column, value, size, record_line_, quoted_field_);
  }

  // CLOSE_BLANKS: blanks after a closing quote, under a comment mark.
  // SEPARATOR_SPACE: after the delimiter of a comma-space separator. ESCAPED: after the escape inside quotes.
  enum State : unsigned char {
    FIELD_START,
    UNQUOTED,
    QUOTED,
    QUOTE_IN_QUOTED,
    AFTER_CLOSE,
    COMMENT,
    CLOSE_BLANKS,
    SEPARATOR_SPACE,
    ESCAPED
  };
  const char delim_, quote_;
  char comment_ = 0;
  char escape_ = 0;  // an escape other than the quote (none: 0)
  bool space_after_ = false;
  unsigned skipping_states_ =
      1U << QUOTED | 1U << COMMENT | 1U << UNQUOTED | 1U << FIELD_START;  // see skips_plain_bytes
  // The separator, the quote: no other mark of the rule is the same byte (see feed_fast).
  bool plain_delim_ = delim_ != quote_, plain_quote_ = quote_ != delim_;
  QuoteScan& scan_;
  const QByteArray line_;  // a line whose copies are looked for (none: none)
  State state_;
  qsizetype match_ = -1;                    // the bytes of line_ the record matches so far (-1: it differs)
  qint64 line_ends_ = 0, record_line_ = 1;  // record_line_: the 1-based line the record begins at
  qint64 fields_ = 1;
  qint64 records_ended_ = 0;  // the records counted in the part
  RecordBytes record_bytes_;  // the bytes of its records
  qint64 close_blanks_ = 0;   // the blanks after the closing quote of the field
  bool has_text_ = false;
  bool first_open_ = false;
  const bool began_in_quotes_;
  bool first_counted_ = false;  // the values of the record begun before the part are counted
  qint64 first_column_ = 0;     // as columns from this one on
  qint64 first_fields_ = 0;
  std::vector<ColumnValues>* columns_ = nullptr;
  std::vector<char> plain_alone_;  // the columns whose plain text is counted alone (see end_field)
  // The columns' counts, as many as plain_alone_ holds (none before the first field counted).
  ColumnValues* column_values_ = nullptr;
  qint64 counted_columns_ = 0;
  const char* chunk_ = nullptr;
  const char* chunk_end_ = nullptr;    // where feed_chunk's chunk ends (none: fed byte by byte)
  qint64 field_begin_ = 0;             // where the unquoted field began in the chunk
  qint64 chunk_at_ = 0;                // the bytes of the chunks before
  qint64 open_quote_at_ = -1;          // see open_quote_at
  bool quoted_field_ = false;          // the field began with a quote
  State pending_state_ = FIELD_START;  // SEPARATOR_SPACE: the state before the delimiter
  qint64 pending_at_ = 0;              // where the delimiter stands in the chunk
  bool pending_carried_ = false;       // it ended the chunk before
  bool quoted_in_chunk_ = false;       // and began in the chunk, at field_begin_
  QByteArray carry_;                   // a field's bytes in the chunks before (a quoted one's from its quote)
  bool quoted_carry_ = false;          // carry_ holds a quoted field's
  bool carry_long_ = false;            // more of them than a text kept holds
  bool too_wide_ = false;
  qint64 run_fields_ = 0, run_records_ = 0;  // records of run_fields_ fields not yet in the scan's map
  bool run_lines_wanted_ = false;            // the scan keeps fewer first lines of run_fields_ than it keeps
};

}  // namespace tavrixcore::engine::quote_rule
