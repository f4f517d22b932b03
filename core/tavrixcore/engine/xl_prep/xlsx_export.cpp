/*
 * Writes frames or rows of values as a new xlsx workbook, producing the XML parts directly into a
 * zip. The sheets are checked first and then written one after another to a temporary file, which
 * is committed to its destination once the zip has closed without error. For each sheet,
 * SheetWriter builds XML on the calling thread while EntryPipe deflates full chunks on a second
 * one, with a bounded queue between them. Values that a spreadsheet number can't hold exactly go
 * out as text, and the warnings about them are collected and returned.
 */
#include "tavrixcore/engine/xl_prep/xlsx_export.h"

#include <quazip.h>
#include <quazipfile.h>

#include <zlib.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/timed_mutex.h"
#include "tavrixcore/engine/xl_prep/xlsx_cells.h"
#include "tavrixcore/frame/frame_source.h"
#include "tavrixcore/frame/timestamp.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore::engine {

namespace {

constexpr double kUnixEpochSerial = 25569.0;  // 1970-01-01 in the 1900 date system
constexpr qint64 kNsPerMs = 1000000;
constexpr qint64 kMaxExactInteger = qint64(1) << 53;  // beyond this a spreadsheet number is not exact
constexpr int kSpreadsheetDigits = 15;                // the significant digits a spreadsheet's number keeps
const QString kMain = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kRel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
// The values are indexes into cellXfs in kStyles, so the two must change together. start_cell
// writes them as a single digit, which limits them to 9.
enum Style { PLAIN = 0, BOLD = 1, DATE = 2, DAY = 3 };

// The sheet XML is built as UTF-8 bytes in chunks of about kChunkBytes; at most kMaxQueuedChunks wait for the
// thread that deflates them into the zip entry.
constexpr qsizetype kChunkBytes = 1 << 20;
constexpr size_t kMaxQueuedChunks = 8;
constexpr qint64 kBatchRows = 16384;  // rows of an engine-backed frame fetched at once
constexpr int kSheetLevel = 1;        // deflate level of the sheet parts: fast, and XML still shrinks well

bool ascii_space(unsigned char b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

// The first or last character of UTF-8 text is a space as QChar::isSpace sees it.
bool edge_is_space(std::string_view s, bool first) {
  if (s.empty()) return false;
  const unsigned char b = static_cast<unsigned char>(first ? s.front() : s.back());
  if (b < 0x80) return ascii_space(b);
  size_t at = 0, len = 1;
  if (first) {
    while (len < s.size() && len < 4 && (static_cast<unsigned char>(s[len]) & 0xC0) == 0x80) ++len;
  } else {
    // Continuation bytes have the form 10xxxxxx, so the walk goes back to the lead byte, over four
    // bytes at most. A text ending in a no-break space (C2 A0) steps from A0 back to C2 and
    // decodes these two bytes, not the whole text.
    at = s.size() - 1;
    while (at > 0 && s.size() - at < 4 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
    len = s.size() - at;
  }
  const QString c = QString::fromUtf8(s.data() + at, static_cast<qsizetype>(len));
  return !c.isEmpty() && (first ? c.front() : c.back()).isSpace();
}

// Appends text escaped for XML element content. Characters XML 1.0 cannot carry are written in the
// spreadsheet's own escape form (_xHHHH_); a carriage return as a character reference, so it reads back as
// itself rather than as a line feed.
void append_escaped(QByteArray& out, std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
  // Start of the bytes not copied yet. Plain stretches are appended in one go when a special byte
  // or the end is reached.
  const char* run = p;
  auto flush = [&](const char* to) {
    if (to > run) out.append(run, to - run);
  };
  static const char hex[] = "0123456789ABCDEF";
  for (; p < end; ++p) {
    const unsigned char b = static_cast<unsigned char>(*p);
    // Bytes of multi-byte UTF-8 characters pass as they are, except EF, which may begin one of the
    // two characters handled below.
    if (b >= 0x20 && b != '<' && b != '>' && b != '&' && b != '"' && b != 0xEF) continue;
    if (b == '\t' || b == '\n') continue;
    if (b == 0xEF) {  // U+FFFE and U+FFFF are EF BF BE and EF BF BF
      if (end - p >= 3 && static_cast<unsigned char>(p[1]) == 0xBF &&
          (static_cast<unsigned char>(p[2]) & 0xFE) == 0xBE) {
        flush(p);
        out.append(static_cast<unsigned char>(p[2]) == 0xBE ? "_xFFFE_" : "_xFFFF_");
        // Together with the loop's own step this passes all three bytes.
        p += 2;
        run = p + 1;
      }
      // Other characters that begin with EF stay part of the open run.
      continue;
    }
    flush(p);
    switch (b) {
      case '<':
        out.append("&lt;");
        break;
      case '>':
        out.append("&gt;");
        break;
      case '&':
        out.append("&amp;");
        break;
      case '"':
        out.append("&quot;");
        break;
      case '\r':
        out.append("&#13;");
        break;
      default: {
        // Just control bytes below 0x20 get here, so two hex digits after 00 are enough: 0x0B
        // becomes _x000B_.
        const char e[] = {'_', 'x', '0', '0', hex[b >> 4], hex[b & 15], '_'};
        out.append(e, sizeof e);
      }
    }
    run = p + 1;
  }
  flush(end);
}

void append_escaped(QByteArray& out, const QString& s) {
  const QByteArray u = s.toUtf8();
  append_escaped(out, std::string_view(u.constData(), static_cast<size_t>(u.size())));
}

// A zip entry the archive could not write (a full disk, say): write_sheets names the file and the system's reason.
class PartError : public Error {
 public:
  explicit PartError(const QString& name) : Error(QStringLiteral("Cannot write part %1").arg(name)) {}
};

// The bytes of one zip entry, deflated and written on a thread of its own while the caller produces the next
// chunks. push() waits while the queue is full; a failure of the writing thread is thrown by push() or finish().
class EntryPipe {
 public:
  EntryPipe(QuaZip& zip, const QString& name) : file_(&zip), name_(name) {
    if (!file_.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED, kSheetLevel))
      throw PartError(name);
    // Started last, once the entry is open: a constructor that throws leaves no thread behind.
    // From here until the join, file_ belongs to that thread.
    thread_ = std::thread([this] { drain(); });
  }
  // Needed when building the sheet throws before finish(): destroying a std::thread that is still
  // joinable terminates the program, and drain() uses the members destroyed here.
  ~EntryPipe() { stop(); }
  EntryPipe(const EntryPipe&) = delete;
  EntryPipe& operator=(const EntryPipe&) = delete;

  void push(QByteArray&& chunk) {
    std::unique_lock<TimedMutex> lock(mutex_);
    room_.wait(lock, [this] { return failed_ || queue_.size() < kMaxQueuedChunks; });
    // Tested after the wait, since a failure also wakes it; no further chunk is queued for a
    // broken entry.
    if (failed_) throw PartError(name_);
    queue_.push_back(std::move(chunk));
    ready_.notify_one();
  }

  void finish() {
    // The join has to come before close(), as drain() may still be writing to file_. Errors that
    // show up when the entry is closed are caught by getZipError().
    stop();
    file_.close();
    if (failed_ || file_.getZipError() != 0) throw PartError(name_);
  }

 private:
  void stop() {
    {
      std::unique_lock<TimedMutex> lock(mutex_);
      // Set under the lock, so drain() can't miss it between testing its condition and going to
      // sleep. Chunks already queued are still written.
      done_ = true;
      ready_.notify_one();
    }
    // The lock is released by now, because drain() needs it to see done_. After finish() the
    // destructor comes here a second time and finds nothing to join.
    if (thread_.joinable()) thread_.join();
  }

  void drain() {
    for (;;) {
      QByteArray chunk;
      {
        std::unique_lock<TimedMutex> lock(mutex_);
        ready_.wait(lock, [this] { return done_ || !queue_.empty(); });
        if (queue_.empty()) return;  // done and nothing left
        chunk = std::move(queue_.front());
        queue_.pop_front();
        room_.notify_one();
      }
      // Deflating runs outside the lock, so push() can queue the next chunk meanwhile. A short
      // write counts as a failure; after one, the loop keeps taking and dropping chunks until
      // done_ is set, so stop() can still join.
      if (!failed_ && file_.write(chunk) != chunk.size()) {
        std::unique_lock<TimedMutex> lock(mutex_);
        failed_ = true;
        queue_.clear();
        room_.notify_all();
      }
    }
  }

  QuaZipFile file_;
  QString name_;
  TimedMutex mutex_{QStringLiteral("XlsxExport.pipe")};
  // The _any form works with a lock on TimedMutex, which std::condition_variable doesn't accept.
  // ready_ announces a chunk or the end to drain(), room_ announces space or a failure to push().
  std::condition_variable_any ready_, room_;
  std::deque<QByteArray> queue_;
  bool done_ = false;
  // Atomic because drain() and finish() read it without holding the lock.
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

// One sheet's XML, written in a single pass; full chunks go to the sink.
class SheetWriter {
 public:
  // Calls must come in this order: start_row(), that row's cells from left to right, and so on,
  // then finish() once. The order is not checked, and a cell written before the first start_row()
  // would have no row number in its reference.
  SheetWriter(std::function<void(QByteArray&&)> sink, QStringList& warnings)
      : sink_(std::move(sink)), warnings_(warnings) {
    // The extra bytes give room for the row that takes the buffer past kChunkBytes; a longer row
    // makes it grow.
    buf_.reserve(kChunkBytes + 4096);
    buf_.append(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
    buf_.append(R"(<worksheet xmlns=")").append(kMain.toUtf8()).append(R"("><sheetData>)");
  }
  void finish() {
    // A row is closed when the next one starts or here, so a sheet without rows gets an empty
    // sheetData.
    if (row_open_) buf_.append("</row>");
    buf_.append("</sheetData></worksheet>");
    sink_(std::move(buf_));
    buf_ = QByteArray();
  }

  void start_row(qint64 r) {
    if (row_open_) buf_.append("</row>");
    // Chunks are cut between rows, so one may exceed kChunkBytes by the length of a row.
    if (buf_.size() >= kChunkBytes) {
      sink_(std::move(buf_));
      buf_ = QByteArray();
      buf_.reserve(kChunkBytes + 4096);
    }
    // r counts from 0, spreadsheet rows from 1. The digits are kept because start_cell() repeats
    // them in each cell's reference.
    row_len_ = static_cast<int>(std::to_chars(row_text_, row_text_ + sizeof row_text_, r + 1).ptr - row_text_);
    buf_.append("<row r=\"").append(row_text_, row_len_).append("\">");
    row_open_ = true;
  }

  void text(int c, QString s, Style style, const QString& where) {
    // The limit counts UTF-16 units, so the cut comes before the conversion to UTF-8.
    if (s.size() > XlsxExport::MAX_CELL_CHARS) cut(s, where);
    const QByteArray u = s.toUtf8();
    put_text(c, std::string_view(u.constData(), static_cast<size_t>(u.size())), style);
  }

  // Text given as UTF-8 (a text column's storage).
  void text_utf8(int c, std::string_view s, const QString& where) {
    // More UTF-16 units than bytes never occur: only a text of more bytes than the limit may be too long.
    if (s.size() > static_cast<size_t>(XlsxExport::MAX_CELL_CHARS)) {
      // text() counts again in UTF-16 units, so a text with many multi-byte characters may still
      // fit uncut.
      text(c, QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())), PLAIN, where);
      return;
    }
    put_text(c, s, PLAIN);
  }

  // Expects a finite value; real() turns the others into text first.
  void number(int c, double d, Style style = PLAIN) {
    start_cell(c, style, nullptr);
    char v[40];
    buf_.append("<v>").append(v, float_text_to(v, d)).append("</v></c>");
  }

  void boolean(int c, bool b) {
    start_cell(c, PLAIN, "b");
    buf_.append(b ? "<v>1</v></c>" : "<v>0</v></c>");
  }

  // A formula cell, with its computed value cached when one is given (a number, a text or a boolean).
  void formula(int c, const QString& f, const QVariant& cached = {}) {
    const bool has = cached.isValid() && !cached.isNull();
    const bool is_bool = has && cached.typeId() == QMetaType::Bool;
    const bool is_text = has && cached.typeId() == QMetaType::QString;
    // A computed text has the type "str", not the "inlineStr" of plain texts. Without a type the
    // value is read as a number.
    start_cell(c, PLAIN, is_bool ? "b" : is_text ? "str" : nullptr);
    buf_.append("<f>");
    append_escaped(buf_, f);
    buf_.append("</f>");
    if (is_bool) {
      buf_.append(cached.toBool() ? "<v>1</v>" : "<v>0</v>");
    } else if (is_text) {
      buf_.append("<v>");
      append_escaped(buf_, cached.toString());
      buf_.append("</v>");
    } else if (has) {
      char v[40];
      buf_.append("<v>").append(v, float_text_to(v, cached.toDouble())).append("</v>");
    }
    buf_.append("</c>");
  }

  void integer(int c, qint64 v, const QString& where) {
    // Spreadsheet numbers are doubles: a larger integer is written as text so that it stays exact.
    if (v >= -kMaxExactInteger && v <= kMaxExactInteger) {
      number(c, static_cast<double>(v));
    } else {
      // As a double, 9007199254740993 (2^53 + 1) would come out as 9007199254740992.
      warn(QStringLiteral("Integers in %1 beyond 2^53 were written as text to keep them exact").arg(where));
      text(c, QString::number(v), PLAIN, where);
    }
  }

  void real(int c, double d, const QString& where) {
    if (std::isfinite(d)) {
      number(c, d);
    } else {
      // A spreadsheet has no number for them, and an empty cell would be a missing value.
      warn(QStringLiteral("NaN and infinite values in %1 were written as text").arg(where));
      text(c, float_text(d), PLAIN, where);
    }
  }

  void cell(int c, const QVariant& v, const QString& where) {
    // A missing value writes no cell at all; XlsxCells fills such a gap with an empty cell when it
    // reads the sheet.
    if (!v.isValid() || v.isNull()) return;
    switch (v.typeId()) {
      case QMetaType::Bool:
        boolean(c, v.toBool());
        return;
      case QMetaType::LongLong:
        integer(c, v.toLongLong(), where);
        return;
      case QMetaType::ULongLong:
        // Compared as unsigned: a value above the signed 64-bit range would turn negative on its
        // way through integer().
        if (v.toULongLong() <= static_cast<quint64>(kMaxExactInteger)) {
          number(c, v.toDouble());
        } else {
          warn(QStringLiteral("Integers in %1 beyond 2^53 were written as text to keep them exact").arg(where));
          text(c, v.toString(), PLAIN, where);
        }
        return;
      // 32-bit integers can share the path of the doubles, which hold them exactly.
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::Double:
      case QMetaType::Float:
        real(c, v.toDouble(), where);
        return;
      case QMetaType::QString:
        text(c, v.toString(), PLAIN, where);
        return;
      default:
        break;
    }
    // The id of a custom type is assigned at run time, so it can't be a case label above.
    if (v.typeId() == qMetaTypeId<Timestamp>()) {
      time(c, v.value<Timestamp>(), where);
      return;
    }
    text(c, value_text(v), PLAIN, where);
  }

  void time(int c, const Timestamp& t, const QString& where) {
    // A spreadsheet date holds milliseconds at best; finer times are written as text.
    if (t.ns_since_epoch % kNsPerMs != 0) {
      warn(QStringLiteral("Times in %1 finer than a millisecond were written as text to keep them exact").arg(where));
      text(c, value_text(QVariant::fromValue(t)), PLAIN, where);
      return;
    }
    if (!t.tz.isEmpty() && t.tz != QLatin1String("UTC"))
      warn(QStringLiteral("Times in %1 (zone %2) were written as UTC times").arg(where, t.tz));
    // Exact, since the remainder was found to be zero above; times before 1970 are not rounded
    // either.
    const qint64 ms = t.ns_since_epoch / kNsPerMs;
    // 86400000 is the milliseconds of a day. 129600000 ms, one and a half days after 1970 began,
    // gives 1.5 + 25569 = 25570.5.
    number(c, static_cast<double>(ms) / 86400000.0 + kUnixEpochSerial, t.date_only ? DAY : DATE);
  }

  // Cell i of a typed column: the common types without a QVariant, the others as cell() writes them.
  void column_cell(int c, const Column& col, qint64 i, const QString& where) {
    // A missing value is left out, as in cell(), before one of the typed reads is made.
    if (!col.is_valid(i)) return;
    switch (col.dtype()) {
      case DType::BOOL:
        boolean(c, col.int_at(i) != 0);
        return;
      case DType::INT8:
      case DType::INT16:
      case DType::INT32:
      case DType::INT64:
      case DType::UINT8:
      case DType::UINT16:
      case DType::UINT32:
        integer(c, col.int_at(i), where);
        return;
      case DType::FLOAT32:
      case DType::FLOAT64:
        real(c, col.double_at(i), where);
        return;
      case DType::OBJECT:
        // An OBJECT column can hold exact decimals as digit text; decimal() then decides between a
        // number and a text.
        if (col.exact_decimal()) return decimal(c, col.text_view(i), where);
        text_utf8(c, col.text_view(i), where);
        return;
      case DType::CATEGORY:
        text_utf8(c, col.text_view(i), where);
        return;
      default:
        cell(c, col.value(i), where);
    }
  }

  // An exact decimal's digits: a number where a spreadsheet's double keeps them all (15 significant digits), else
  // text, so that none is lost.
  void decimal(int c, std::string_view digits, const QString& where) {
    // zeros counts the zeros since the last other digit. They become significant only when another
    // non-zero digit follows, so trailing zeros don't count.
    int significant = 0, zeros = 0;
    bool leading = true, plain = !digits.empty();
    for (const char ch : digits) {
      if (ch == '-' || ch == '+' || ch == '.') continue;
      if (ch < '0' || ch > '9') {
        // Any other character, an exponent's e for instance, sends the value out as text.
        plain = false;
        break;
      }
      if (leading && ch == '0') continue;
      leading = false;
      if (ch == '0') {
        ++zeros;
      } else {
        // For 1.050 the 1 counts one, the inner 0 waits and the 5 adds it and itself: 3 digits.
        // The last 0 is never added.
        significant += zeros + 1;
        zeros = 0;
      }
    }
    if (plain && significant <= kSpreadsheetDigits) {
      start_cell(c, PLAIN, nullptr);
      // The digits go out as they stand, without a detour through a double, so 1.10 stays 1.10 in
      // the file.
      buf_.append("<v>").append(digits.data(), static_cast<qsizetype>(digits.size())).append("</v></c>");
      return;
    }
    warn(QStringLiteral("Decimals in %1 of more than %2 significant digits were written as text to keep them exact")
             .arg(where)
             .arg(kSpreadsheetDigits));
    text_utf8(c, digits, where);
  }

 private:
  void cut(QString& s, const QString& where) {
    qsizetype n = XlsxExport::MAX_CELL_CHARS;
    // A character outside the basic plane takes two units. If the limit falls between them, the
    // first half goes too, or the UTF-8 conversion would meet a lone surrogate. The index is valid
    // because the text is longer than the limit.
    if (s[n - 1].isHighSurrogate()) --n;
    s.truncate(n);
    // Added for each text that is cut, without the merging that warn() does.
    warnings_ << QStringLiteral("A text in %1 was cut to %2 characters").arg(where).arg(XlsxExport::MAX_CELL_CHARS);
  }
  void put_text(int c, std::string_view s, Style style) {
    start_cell(c, style, "inlineStr");
    // Without xml:space="preserve" a reader may drop the blanks at either end of the text.
    buf_.append(!s.empty() && (edge_is_space(s, true) || edge_is_space(s, false)) ? R"(<is><t xml:space="preserve">)"
                                                                                  : "<is><t>");
    append_escaped(buf_, s);
    buf_.append("</t></is></c>");
  }
  void warn(const QString& w) {
    // Called once per affected cell, so equal messages are merged: a column with a thousand large
    // integers gives one warning.
    if (!warnings_.contains(w)) warnings_ << w;
  }
  void start_cell(int c, Style style, const char* type) {
    // Letters are computed once per column and reused in the rows after that. The loop fills the
    // list up to c, so skipped columns do no harm.
    while (letters_.size() <= static_cast<size_t>(c))
      letters_.push_back(XlsxCells::column_letters(static_cast<int>(letters_.size())).toLatin1());
    buf_.append("<c r=\"").append(letters_[static_cast<size_t>(c)]).append(row_text_, row_len_).append('"');
    if (style != PLAIN) buf_.append(" s=\"").append(char('0' + style)).append('"');
    if (type) buf_.append(" t=\"").append(type).append('"');
    // Just the opening tag; the caller appends the content and the closing tag.
    buf_.append('>');
  }

  std::function<void(QByteArray&&)> sink_;
  // A reference to the caller's list, which collects the warnings of all sheets and has to outlive
  // the writer.
  QStringList& warnings_;
  QByteArray buf_;
  std::vector<QByteArray> letters_;
  // Wide enough for the digits of any 64-bit row number.
  char row_text_[24] = {};
  int row_len_ = 0;
  bool row_open_ = false;
};

void write_part(QuaZip& zip, const QString& name, const std::function<void(QIODevice*)>& fill) {
  QuaZipFile f(&zip);
  if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(name))) throw PartError(name);
  fill(&f);
  f.close();
  // Tested after close(), which can itself fail while writing the last bytes.
  if (f.getZipError() != 0) throw PartError(name);
}

void write_text_part(QuaZip& zip, const QString& name, const QString& text) {
  write_part(zip, name, [&](QIODevice* d) { d->write(text.toUtf8()); });
}

// The frame's rows in one pass: an in-memory frame straight from its columns, an engine-backed one in batches.
void write_frame(SheetWriter& w, const DataFrame& f, bool with_labels) {
  // With labels, column A holds them and the data columns move one to the right.
  const int off = with_labels ? 1 : 0;
  const int ncols = f.column_count();
  w.start_row(0);
  if (with_labels) w.text(0, QStringLiteral("__tvx_label"), BOLD, QString());
  // The texts for warnings are built once per column, not once per cell.
  QStringList where;
  for (int c = 0; c < ncols; ++c) {
    w.text(c + off, f.column_name(c), BOLD, QString());
    where << QStringLiteral("column '%1'").arg(f.column_name(c));
  }
  const QString labels_where = QStringLiteral("the row labels");
  // first is the row's index in the frame and sets the label and the row number; local is where
  // that row lies in cols. The header takes sheet row 0, so frame row r goes to r + 1.
  auto rows = [&](const Column* const* cols, qint64 first, qint64 n, qint64 local) {
    for (qint64 k = 0; k < n; ++k) {
      const qint64 r = first + k;
      w.start_row(r + 1);
      if (with_labels) w.cell(0, f.row_label(r), labels_where);
      for (int c = 0; c < ncols; ++c) w.column_cell(c + off, *cols[c], local + k, where[c]);
    }
  };
  std::vector<const Column*> cols(static_cast<size_t>(ncols));
  if (!f.source()) {
    for (int c = 0; c < ncols; ++c) cols[static_cast<size_t>(c)] = &f.column(c);
    rows(cols.data(), 0, f.row_count(), 0);
    return;
  }
  for (qint64 start = 0; start < f.row_count(); start += kBatchRows) {
    // The last batch may be short: 40000 rows come as 16384, 16384 and 7232.
    const qint64 n = std::min(kBatchRows, f.row_count() - start);
    // Kept in a local until rows() is done, because cols points into it.
    const auto block = f.source()->fetch_range(start, n);
    for (int c = 0; c < ncols; ++c) cols[static_cast<size_t>(c)] = &block->cols[static_cast<size_t>(c)];
    // A batch's columns start again at 0, so local is 0 while first moves on with start.
    rows(cols.data(), start, n, 0);
  }
}

// Ids below 164 are reserved for built-in number formats, so the two custom ones start there. The
// count attributes are written by hand and must match the number of elements that follow.
const char* kStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy-mm-dd hh:mm:ss"/>)"
    R"(<numFmt numFmtId="165" formatCode="yyyy-mm-dd"/></numFmts>)"
    R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font>)"
    R"(<font><b/><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)"
    R"(<fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="4"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
    R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>)"
    R"(<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
    R"(<xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>)";

}  // namespace

// One visible sheet named "data", without row labels or formulas.
QStringList XlsxExport::write_xlsx(const DataFrame& frame, const QString& path) {
  return write_sheets({Sheet{QStringLiteral("data"), false, &frame, false, {}, {}}}, path);
}

namespace {

// Runs before a file is touched, so refused input leaves the destination as it was.
void check_sheets(const QList<XlsxExport::Sheet>& sheets) {
  if (sheets.isEmpty()) throw InvalidInputError(QStringLiteral("A workbook needs at least one sheet"));
  for (const XlsxExport::Sheet& s : sheets) {
    // A frame takes precedence over rows when a sheet has both, here as in write_sheet_part().
    const qint64 rows = s.frame ? s.frame->row_count() : s.rows.size();
    if (rows > CoreDef::MAX_EXCEL_ROWS)
      throw InvalidInputError(QStringLiteral("%1 rows do not fit in a spreadsheet (at most %2); choose a sample")
                                  .arg(rows)
                                  .arg(CoreDef::MAX_EXCEL_ROWS));
    // Spreadsheet programs allow sheet names of 1 to 31 characters without [ ] : * ? / and \.
    if (s.name.isEmpty() || s.name.size() > 31 ||
        s.name.contains(QRegularExpression(QStringLiteral(R"([\[\]:*?/\\])"))))
      throw InvalidInputError(QStringLiteral("'%1' is not a valid sheet name").arg(s.name));
  }
}

// The sheet's part xl/worksheets/sheet<n>.xml: a frame, or rows of values with their formulas.
void write_sheet_part(QuaZip& zip, const XlsxExport::Sheet& s, const QString& n, QStringList& warnings) {
  // Declared before the writer, whose sink refers to it, and so destroyed after it.
  EntryPipe pipe(zip, QStringLiteral("xl/worksheets/sheet%1.xml").arg(n));
  SheetWriter w([&pipe](QByteArray&& chunk) { pipe.push(std::move(chunk)); }, warnings);
  if (s.frame) {
    write_frame(w, *s.frame, s.with_labels);
  } else {
    for (qsizetype r = 0; r < s.rows.size(); ++r) {
      w.start_row(r);
      for (qsizetype c = 0; c < s.rows[r].size(); ++c) {
        // A formula is looked up for the cells present in rows, so its cell must exist there, if
        // only with an empty value. A value given there becomes the formula's cached result.
        const auto key = qMakePair(static_cast<int>(r), static_cast<int>(c));
        if (s.formulas.contains(key))
          w.formula(static_cast<int>(c), s.formulas.value(key), s.rows[r][c]);
        else
          w.cell(static_cast<int>(c), s.rows[r][c], QString());
      }
    }
  }
  // Hands over the last chunk, so it has to come before pipe.finish(), which ends the queue and
  // throws if a write failed. The entry must be closed before the next one is opened, as the zip
  // takes one at a time.
  w.finish();
  pipe.finish();
}

// The package's parts around the sheets: content types, relationships, workbook, styles and string table.
void write_package_parts(QuaZip& zip, const QString& types, const QString& book, const QString& rels) {
  write_text_part(zip, QStringLiteral("[Content_Types].xml"), types);
  write_text_part(
      zip, QStringLiteral("_rels/.rels"),
      QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                     R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                     R"(<Relationship Id="rId1" Type="%1/officeDocument" Target="xl/workbook.xml"/>)"
                     R"(</Relationships>)")
          .arg(kRel));
  write_text_part(zip, QStringLiteral("xl/workbook.xml"), book);
  write_text_part(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), rels);
  write_text_part(zip, QStringLiteral("xl/styles.xml"), QString::fromLatin1(kStyles));
  // Texts are written inline; an empty string table keeps readers that expect one content.
  write_text_part(zip, QStringLiteral("xl/sharedStrings.xml"),
                  QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                 R"(<sst xmlns="%1" count="0" uniqueCount="0"/>)")
                      .arg(kMain));
}

}  // namespace

QStringList XlsxExport::write_sheets(const QList<Sheet>& sheets, const QString& path) {
  check_sheets(sheets);
  SafeWrite::check_destination(path);
  const QString tmp = SafeWrite::temp_path(path);
  // Stays alive until the function returns, so it spans the commit as well as the writing.
  const WriteJournal::Entry journal(tmp, path);
  QStringList warnings;
  try {
    QuaZip zip(tmp);
    if (!zip.open(QuaZip::mdCreate))
      throw Error(SafeWrite::failure(path, QStringLiteral("the file could not be created")));
    QString types = QStringLiteral(
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" )"
        R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
        R"(<Override PartName="/xl/styles.xml" )"
        R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
        R"(<Override PartName="/xl/sharedStrings.xml" )"
        R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)");
    QString book = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") +
                   QStringLiteral(R"(<workbook xmlns="%1" xmlns:r="%2"><sheets>)").arg(kMain, kRel);
    QString rels =
        QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                       R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)");
    for (qsizetype i = 0; i < sheets.size(); ++i) {
      const Sheet& s = sheets[i];
      // The same number names the part, the sheetId and the relationship, which keeps content
      // types, workbook and relationships in step.
      const QString n = QString::number(i + 1);
      types +=
          QStringLiteral(R"(<Override PartName="/xl/worksheets/sheet%1.xml" )"
                         R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)")
              .arg(n);
      // The name goes into an attribute, so quotes have to be escaped as well as & and <.
      QString name = s.name.toHtmlEscaped();
      // One arg() call with three values replaces them in a single pass, so a %2 inside a sheet
      // name stays as it is.
      book += QStringLiteral(R"(<sheet name="%1" sheetId="%2"%3 r:id="rId%2"/>)")
                  .arg(name, n, s.hidden ? QStringLiteral(R"( state="hidden")") : QString());
      rels += QStringLiteral(R"(<Relationship Id="rId%1" Type="%2/worksheet" Target="worksheets/sheet%1.xml"/>)")
                  .arg(n, kRel);
      write_sheet_part(zip, s, n, warnings);
    }
    types += QStringLiteral("</Types>");
    book += QStringLiteral("</sheets></workbook>");
    // These ids continue after the sheets: with three sheets, styles gets rId4 and the string
    // table rId5.
    rels += QStringLiteral(R"(<Relationship Id="rId%1" Type="%2/styles" Target="styles.xml"/>)"
                           R"(<Relationship Id="rId%3" Type="%2/sharedStrings" Target="sharedStrings.xml"/>)"
                           R"(</Relationships>)")
                .arg(QString::number(sheets.size() + 1), kRel, QString::number(sheets.size() + 2));
    // Comes after the loop because the three texts grow with each sheet.
    write_package_parts(zip, types, book, rels);
    zip.close();
    // Closing writes the zip's directory, so a full disk may show up as late as here.
    if (zip.getZipError() != 0) throw Error(SafeWrite::failure(path, QStringLiteral("the file could not be written")));
  } catch (const PartError& e) {
    // The QuaZip object went out of scope with the try block, so the file is closed by now;
    // Windows doesn't delete an open one.
    QFile::remove(tmp);
    throw Error(SafeWrite::failure(path, e.message(), tmp));
  } catch (...) {
    QFile::remove(tmp);
    throw;
  }
  SafeWrite::commit(tmp, path);
  return warnings;
}

}  // namespace tavrixcore::engine
