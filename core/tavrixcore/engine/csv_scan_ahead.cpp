#include "tavrixcore/engine/csv_scan_ahead.h"

namespace tavrixcore::engine {

namespace {

thread_local ScanAhead* innermost = nullptr;

}  // namespace

ScanAhead::ScanAhead(const QString& path, bool tsv) : path_(path), outer_(innermost) {
  std::promise<FirstScan> asked;
  asked_ = asked.get_future().share();
  scan_ = std::async(std::launch::async, [path, tsv, asked = std::move(asked)]() mutable {
    FirstScan first;
    try {
      first = first_scan_of(first_lines_of(path), tsv);
    } catch (...) {
      // No scan asked for: the dialect runs its own, which meets the same fault.
    }
    asked.set_value(first);
    return first.delim.size() == 1 ? scan_quoting(path, first.delim[0], FirstScan::QUOTE, first.line) : QuoteScan{};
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
