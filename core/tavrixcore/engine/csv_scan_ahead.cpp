#include "tavrixcore/engine/csv_scan_ahead.h"

#include <algorithm>

#include "tavrixcore/engine/csv_first_lines.h"

namespace tavrixcore::engine {

namespace {

thread_local ScanAhead* innermost = nullptr;

}  // namespace

ScanAhead::ScanAhead(const QString& path, bool tsv, qint64 long_bytes, qint64 too_long_bytes)
    : path_(path), lines_(std::make_shared<line_scan::LinesFed>(long_bytes, too_long_bytes)), outer_(innermost) {
  // The first lines are read on this thread: their megabyte of lines, freed on a thread of its own, would stay in
  // that thread's heap, which no trim gives back.
  try {
    const QList<QByteArray> head = first_lines_of(path);
    asked_.scan = first_scan_of(head, tsv);
    asked_.quoted = std::any_of(head.begin(), head.end(), [](const QByteArray& l) { return l.contains('"'); });
  } catch (...) {
    // No scan asked for: the dialect runs its own, which meets the same fault.
    asked_ = Asked{};
  }
  scan_ = std::async(std::launch::async, [path, lines = lines_, first = asked_.scan]() {
    if (first.delim.size() != 1) return QuoteScan{};
    // The text check's line scan rides on the scan's first reading of each part.
    const PartsSink sink{
        [&lines](const QList<qint64>& bounds) { lines->parts(bounds); },
        [&lines](qsizetype part, qint64 offset, const char* bytes, qint64 n) { lines->feed(part, offset, bytes, n); }};
    return scan_quoting_with(path, first.delim[0], FirstScan::QUOTE, first.line, sink);
  });
  // The first lines' sniff, which the dialect asks for once the check has told the file's quote marks: under the
  // double quote where they hold one (so does the file), else under none, as a file without quotes is sniffed. It
  // runs on this thread while it waits for the scan (lines_of), else when asked: made on a thread of its own, its
  // megabytes stayed in that thread's heap, which no trim gives back.
  sniff_ = std::async(std::launch::deferred, [path, first = asked_] {
    Sniffed out;
    if (first.scan.delim.size() != 1) return out;
    out.delim = first.scan.delim[0];
    out.quote = first.quoted ? '"' : '\0';
    out.sniff = sniff_of_first_lines(path, out.delim, out.quote, &out.no_numbers, false, 0, false, true, '\0', true);
    return out;
  });
  innermost = this;
}

ScanAhead::~ScanAhead() {
  innermost = outer_;
  // A scan not taken ends here; what it raised is the dialect's to meet, which never asked. A sniff not asked for is
  // never made.
  if (scan_.valid()) try {
      scan_.get();
    } catch (...) {
    }
}

std::optional<line_scan::LineScan> ScanAhead::lines_of(const QString& path) {
  if (path != path_ || !scan_.valid()) return std::nullopt;
  if (sniff_.valid()) sniff_.wait();
  scan_.wait();
  return lines_->joined();
}

std::future<QuoteScan> ScanAhead::take(const QString& path, char delim, char quote, const QByteArray& line) {
  for (ScanAhead* a = innermost; a; a = a->outer_) {
    if (a->taken_ || a->path_ != path) continue;
    const FirstScan& asked = a->asked_.scan;
    if (quote != FirstScan::QUOTE || asked.delim != QByteArray(1, delim) || asked.line != line) continue;
    a->taken_ = true;
    return std::move(a->scan_);
  }
  return {};
}

std::optional<CsvSniff> ScanAhead::first_lines_sniff(const QString& path, char delim, char quote,
                                                     QList<bool>* no_numbers) {
  for (ScanAhead* a = innermost; a; a = a->outer_) {
    if (a->path_ != path || !a->sniff_.valid()) continue;
    try {
      Sniffed made = a->sniff_.get();
      if (made.delim != delim || made.quote != quote) break;
      if (no_numbers) *no_numbers = std::move(made.no_numbers);
      return std::move(made.sniff);
    } catch (...) {
      break;
    }
  }
  return sniff_of_first_lines(path, delim, quote, no_numbers, false, 0, false, true, '\0', true);
}

}  // namespace tavrixcore::engine
