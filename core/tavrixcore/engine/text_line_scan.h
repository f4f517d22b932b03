#pragma once

#include <QString>
#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

#include "tavrixcore/engine/text_code_pages.h"
#include "tavrixcore/engine/text_input.h"

// The line scan of a delimited text: its line ends, the lengths of its lines and the marks it holds, over parts of
// the file side by side.

namespace tavrixcore::engine::line_scan {

// Carriage returns, CRLF pairs, the starts of the first lines over each limit (-1 for none), and the quote
// marks that occur anywhere.
struct LineScan {
  qint64 cr = 0, crlf = 0, long_at = -1, too_long_at = -1;
  QuoteMarks marks{false, false, false, false};
  bool nul = false;       // a zero byte anywhere
  bool not_utf8 = false;  // bytes that are no UTF-8 character
};

// Parts of at least this size are scanned side by side, on at most MAX_SCAN_THREADS threads.
constexpr qint64 MIN_PART = 16 << 20;
constexpr unsigned MAX_SCAN_THREADS = 16;

// Runs scan(begin, end) over consecutive parts of [0, size) side by side; out gets their results in order.
template <typename Result, typename Scan>
void in_parts(qint64 size, std::vector<Result>& out, const Scan& scan) {
  const qint64 threads = std::clamp<qint64>(
      std::min<qint64>(size / MIN_PART, std::max(1u, std::thread::hardware_concurrency())), 1, MAX_SCAN_THREADS);
  const qint64 part = (size + threads - 1) / threads;
  out.assign(static_cast<size_t>(threads), Result{});
  std::vector<std::thread> workers;
  for (qint64 i = 1; i < threads; ++i)
    workers.emplace_back(
        [&out, &scan, i, part, size] { out[static_cast<size_t>(i)] = scan(i * part, std::min(size, (i + 1) * part)); });
  out[0] = scan(0, std::min(size, part));
  for (std::thread& w : workers) w.join();
}

// The whole file scanned in parts side by side, joined in file order. nullopt when a part could not be read.
// With `bytes`, the parts are those of the byte scan, which reads the file once for both and fills it.
std::optional<LineScan> scan_lines(const QString& path, qint64 size, qint64 long_bytes, qint64 too_long_bytes,
                                   FileBytes* bytes = nullptr);

struct PartLines;

// The line scan fed by another reading of the whole file: told its parts, then each part's chunks in order (of at
// most a megabyte each), the parts side by side.
class LinesFed {
 public:
  LinesFed(qint64 long_bytes, qint64 too_long_bytes);
  ~LinesFed();
  LinesFed(const LinesFed&) = delete;
  LinesFed& operator=(const LinesFed&) = delete;

  // The parts' starts, then the file's size.
  void parts(const QList<qint64>& bounds);
  void feed(qsizetype part, qint64 offset, const char* bytes, qint64 n);
  // The scan of the whole file; nullopt unless every part was fed all its bytes.
  std::optional<LineScan> joined() const;

 private:
  qint64 long_bytes_, too_long_bytes_;
  QList<qint64> bounds_;
  std::vector<PartLines> lines_;
  std::vector<qint64> fed_;  // each part's bytes fed so far
};

}  // namespace tavrixcore::engine::line_scan
