#include "tavrixcore/engine/csv_scan.h"

#include <QFile>
#include <vector>

namespace tavrixcore::engine {

namespace {

// The quoting rule's state over a stream of bytes; `at_record_end` is called at every line end outside quotes.
class QuoteRule {
 public:
  QuoteRule(char delim, char quote, QuoteScan& scan) : delim_(delim), quote_(quote), scan_(scan) {}

  // Whether byte c ends a record.
  bool feed(char c) {
    switch (state_) {
      case QUOTED:
        if (c == quote_)
          state_ = QUOTE_IN_QUOTED;
        else if (c == '\n')
          ++scan_.quoted_line_ends;
        return false;
      case QUOTE_IN_QUOTED:
        if (c == quote_) {
          state_ = QUOTED;
          return false;
        }
        ++scan_.quoted_fields;
        state_ = AFTER_CLOSE;
        break;
      default:
        break;
    }
    if (c == '\n' || c == '\r') {
      if (has_text_) ++scan_.records_by_fields[fields_];
      fields_ = 1;
      has_text_ = false;
      state_ = FIELD_START;
      return true;
    }
    has_text_ = true;
    if (c == delim_) {
      ++fields_;
      state_ = FIELD_START;
    } else if (state_ == FIELD_START) {
      state_ = c == quote_ ? QUOTED : UNQUOTED;
    } else if (state_ == AFTER_CLOSE || c == quote_) {
      ++scan_.breaks;
      state_ = UNQUOTED;
    }
    return false;
  }

  void finish() {
    if (state_ == QUOTED) {
      scan_.open_at_end = true;
      return;
    }
    feed('\n');
  }

 private:
  enum State : unsigned char { FIELD_START, UNQUOTED, QUOTED, QUOTE_IN_QUOTED, AFTER_CLOSE };
  const char delim_, quote_;
  QuoteScan& scan_;
  State state_ = FIELD_START;
  qint64 fields_ = 1;
  bool has_text_ = false;
};

}  // namespace

QList<QuoteScan> scan_quoting(const QString& path, const QByteArray& delims, char quote) {
  QList<QuoteScan> out(delims.size());
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return out;
  std::vector<QuoteRule> rules;
  rules.reserve(static_cast<size_t>(delims.size()));
  for (qsizetype k = 0; k < delims.size(); ++k) rules.emplace_back(delims[k], quote, out[k]);
  constexpr qint64 CHUNK = 4 << 20;
  QByteArray buffer(CHUNK, Qt::Uninitialized);
  for (;;) {
    const qint64 n = f.read(buffer.data(), CHUNK);
    if (n <= 0) break;
    const char* p = buffer.constData();
    for (QuoteRule& rule : rules)
      for (qint64 i = 0; i < n; ++i) rule.feed(p[i]);
  }
  for (qsizetype k = 0; k < delims.size(); ++k) {
    rules[static_cast<size_t>(k)].finish();
    out[k].read = true;
  }
  return out;
}

QuoteScan scan_quoting(const QString& path, char delim, char quote) {
  return scan_quoting(path, QByteArray(1, delim), quote).value(0);
}

QList<QByteArray> records_of(const QByteArray& text, char delim, char quote, int max, bool whole) {
  QList<QByteArray> out;
  QuoteScan scan;
  QuoteRule rule(delim, quote, scan);
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size() && out.size() < max; ++i) {
    if (!rule.feed(text[i]) || text[i] != '\n') continue;
    QByteArray record = text.mid(start, i - start);
    if (record.endsWith('\r')) record.chop(1);
    out << record;
    start = i + 1;
  }
  if (whole && start < text.size() && out.size() < max) out << text.mid(start);
  return out;
}

}  // namespace tavrixcore::engine
