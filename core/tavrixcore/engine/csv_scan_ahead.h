#pragma once

#include <QByteArray>
#include <QString>
#include <future>

#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_scan.h"

namespace tavrixcore::engine {

// The dialect's first whole-file scan of a delimited file, started on threads of its own before the dialect is asked
// for, so that it reads the file while the text check does. A dialect of the same file on the same thread whose first
// lines ask for the same scan takes it in place of its own: a check that gives the engine a copy to read leaves it to
// no one. Dropped untaken, it waits for its scan to end.
class ScanAhead {
 public:
  ScanAhead(const QString& path, bool tsv);
  ~ScanAhead();
  ScanAhead(const ScanAhead&) = delete;
  ScanAhead& operator=(const ScanAhead&) = delete;

  // The scan started ahead on this thread of the file at path under this separator, quote and first line, handed
  // over once (not valid: none such).
  static std::future<QuoteScan> take(const QString& path, char delim, char quote, const QByteArray& line);
  bool taken() const { return taken_; }

 private:
  QString path_;
  std::shared_future<FirstScan> asked_;
  std::future<QuoteScan> scan_;
  bool taken_ = false;
  ScanAhead* outer_;  // the one started before it on this thread, still alive
};

}  // namespace tavrixcore::engine
