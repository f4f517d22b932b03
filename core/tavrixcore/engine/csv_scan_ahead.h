#pragma once

#include <QByteArray>
#include <QString>
#include <future>
#include <memory>
#include <optional>

#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_scan.h"
#include "tavrixcore/engine/text_line_scan.h"

namespace tavrixcore::engine {

// The dialect's first whole-file scan of a delimited file, started on threads of its own before the text check, whose
// line scan rides on its reading of the file: the file is read once for both. A dialect of the same file on the same
// thread whose first lines ask for the same scan takes it in place of its own: a check that gives the engine a copy to
// read leaves it to no one. Dropped untaken, it waits for its scan to end.
class ScanAhead {
 public:
  // long_bytes, too_long_bytes: the line lengths the text check looks for, whose line scan the scan's reading of the
  // file makes too.
  ScanAhead(const QString& path, bool tsv, qint64 long_bytes, qint64 too_long_bytes);
  ~ScanAhead();
  ScanAhead(const ScanAhead&) = delete;
  ScanAhead& operator=(const ScanAhead&) = delete;

  // The scan started ahead on this thread of the file at path under this separator, quote and first line, handed
  // over once (not valid: none such).
  static std::future<QuoteScan> take(const QString& path, char delim, char quote, const QByteArray& line);
  bool taken() const { return taken_; }
  // The text check's line scan of the file at path, made by the scan's reading of it: once the scan has ended, where
  // it read the whole file (none else, or for another path). The first lines' sniff is made meanwhile.
  std::optional<line_scan::LineScan> lines_of(const QString& path);
  // The sniff the first lines of the file at path settle under delim and quote (sniff_of_first_lines, columns in doubt
  // as text): the one made beside the scan where it was made for them, else made now.
  static std::optional<CsvSniff> first_lines_sniff(const QString& path, char delim, char quote,
                                                   QList<bool>* no_numbers);

 private:
  // The scan asked for, and whether the first lines hold a double quote (the quote their sniff beside the scan takes).
  struct Asked {
    FirstScan scan;
    bool quoted = false;
  };
  struct Sniffed {
    char delim = 0, quote = 0;
    std::optional<CsvSniff> sniff;
    QList<bool> no_numbers;
  };
  QString path_;
  Asked asked_;
  std::future<Sniffed> sniff_;
  std::shared_ptr<line_scan::LinesFed> lines_;
  std::future<QuoteScan> scan_;
  bool taken_ = false;
  ScanAhead* outer_;  // the one started before it on this thread, still alive
};

}  // namespace tavrixcore::engine
