#include "tavrixcore/engine/csv_scan_ahead.h"

namespace tavrixcore::engine {

namespace {

thread_local ScanAhead* innermost = nullptr;

}  // namespace

ScanAhead::ScanAhead(const QString& path, bool tsv, qint64 long_bytes, qint64 too_long_bytes)
    : path_(path), lines_(std::make_shared<line_scan::LinesFed>(long_bytes, too_long_bytes)), outer_(innermost) {
  std::promise<FirstScan> asked;
  asked_ = asked.get_future().share();
  scan_ = std::async(std::launch::async, [path, tsv, lines = lines_, asked = std::move(asked)]() mutable {
    FirstScan first;
    try {
      first = first_scan_of(first_lines_of(path), tsv);
    } catch (...) {
      // No scan asked for: the dialect runs its own, which meets the same fault.
    }
    asked.set_value(first);
    if (first.delim.size() != 1) return QuoteScan{};
    // The text check's line scan rides on the scan's first reading of each part.
    const PartsSink sink{
        [&lines](const QList<qint64>& bounds) { lines->parts(bounds); },
        [&lines](qsizetype part, qint64 offset, const char* bytes, qint64 n) { lines->feed(part, offset, bytes, n); }};
    return scan_quoting_with(path, first.delim[0], FirstScan::QUOTE, first.line, sink);
  });
  innermost = this;
}

ScanAhead::~ScanAhead() {
  innermost = outer_;
  // A scan not taken ends here; what it raised is the dialect's to meet, which never asked.
  if (scan_.valid()) try {
      scan_.get();
    } catch (...) {
    }
}

std::optional<line_scan::LineScan> ScanAhead::lines_of(const QString& path) {
  if (path != path_ || !scan_.valid()) return std::nullopt;
  scan_.wait();
  return lines_->joined();
}

std::future<QuoteScan> ScanAhead::take(const QString& path, char delim, char quote, const QByteArray& line) {
  for (ScanAhead* a = innermost; a; a = a->outer_) {
    if (a->taken_ || a->path_ != path) continue;
    const FirstScan& asked = a->asked_.get();
    if (quote != FirstScan::QUOTE || asked.delim != QByteArray(1, delim) || asked.line != line) continue;
    a->taken_ = true;
    return std::move(a->scan_);
  }
  return {};
}

}  // namespace tavrixcore::engine
