#pragma once

#include <QString>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace tavrixcore {

// Writing a file through a temporary file beside it that is renamed into place when complete. Every
// writer takes its messages from here, so a destination problem reads the same for every file kind
// and never names the temporary file.
class SafeWrite {
 public:
  // "" when `path` looks writable, else the reason as a full message naming `path`:
  // "Cannot save to <path>: it is a folder.", "...: the folder <dir> does not exist.",
  // "...: the folder <dir> is read-only.", "...: the file is read-only.", "...: <dir> is not a folder."
  static QString destination_problem(const QString& path);
  // Throws Error with destination_problem() when there is one.
  static void check_destination(const QString& path);
  // A hidden, unique file name in the folder of `path`.
  static QString temp_path(const QString& path);
  // "Cannot save to <path>: <reason>." with any mention of `tmp` replaced by `path`; a destination
  // problem found now takes precedence over `reason`.
  static QString failure(const QString& path, const QString& reason, const QString& tmp = {});
  // Flushes the finished `tmp` to the disk, renames it onto `path` and flushes the folder. An existing file keeps its
  // permission bits; a new file gets `new_mode` when given (else the process's default). Removes `tmp` and throws Error
  // on failure.
  static void commit(const QString& tmp, const QString& path, std::optional<unsigned> new_mode = std::nullopt);
  // The permission bits of an existing file (nullopt when it does not exist).
  static std::optional<unsigned> file_mode(const QString& path);

  // For a temporary file that another writer (the engine) fills: creates it empty and, while alive, starts the
  // disk on what has been written so far every few milliseconds, so that commit() has little left to wait for.
  // The writer must write into this file, not replace it.
  class EarlyWriteback {
   public:
    explicit EarlyWriteback(const QString& tmp);
    ~EarlyWriteback();
    EarlyWriteback(const EarlyWriteback&) = delete;
    EarlyWriteback& operator=(const EarlyWriteback&) = delete;

   private:
    int fd_ = -1;
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
  };
};

}  // namespace tavrixcore
