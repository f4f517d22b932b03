#pragma once

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "tavrixcore/util/write_journal.h"

class QIODevice;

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

  // Writes `data` whole to `path` through a File; throws Error with failure() when any step fails, leaving an earlier
  // file as it was.
  static void write_file(const QString& path, const QByteArray& data, std::optional<unsigned> new_mode = std::nullopt);
  // As write_file(); "" when written, else the message.
  static QString try_write_file(const QString& path, const QByteArray& data,
                                std::optional<unsigned> new_mode = std::nullopt);
  // Copies the file `from` whole onto `path` through a File. A source that cannot be read gives
  // "Cannot read <from>: <reason>.". Throws Error.
  static void copy_file(const QString& from, const QString& path, std::optional<unsigned> new_mode = std::nullopt);
  static QString try_copy_file(const QString& from, const QString& path,
                               std::optional<unsigned> new_mode = std::nullopt);

  // Writes one chunk of a file that arrives in parts into its temporary `part` at `offset` (0 starts it anew); the
  // part must hold exactly `offset` bytes already. On failure removes `part` and throws Error naming `path`. Once
  // the last chunk is in, commit(part, path) puts the file in place.
  static void write_part(const QString& part, const QString& path, qint64 offset, const QByteArray& data);
  // What tells one version of a file from another (device, inode, modification time, size); empty when there is
  // no file.
  static QByteArray stamp(const QString& path);

  // For a temporary copy that this process reads back: "No temporary copy can be written to the folder <dir>:
  // <reason>.", or with the file it copies: "Cannot read <source>: no temporary copy can be written to the folder
  // <dir>: <reason>.". A full disk is named as such whatever `reason` says.
  // saving: `source` is the file being saved ("Cannot save to <source>: no temporary copy ...").
  static QString temp_failure(const QString& tmp, const QString& reason, const QString& source = {},
                              bool saving = false);
  // Whether the folder of `path` has no room left, or `reason` says so.
  static bool no_room(const QString& path, const QString& reason = {});
  // Writes `data` whole to the temporary copy `tmp` (created or truncated), or removes it and throws Error with
  // temp_failure().
  static void write_temp(const QString& tmp, const QByteArray& data, const QString& source = {});
  // Writes every byte of `data` to the temporary copy `out` (a QFileDevice) or throws Error with temp_failure().
  static void put_temp(QIODevice& out, const QByteArray& data);
  // Flushes the temporary copy `out` (the data reach the file, not only Qt's buffer) or throws Error.
  static void finish_temp(QIODevice& out);

  // A file written whole or not at all: its bytes go into a temporary file (`tmp`, by default temp_path()), each
  // write's count checked, and commit() closes it and renames it onto `path`. An earlier file at `path` stays as it
  // was until then. Destroyed before commit(), it removes the temporary. Every failure throws Error with failure().
  // A temporary of temp_path()'s form is recorded in the WriteJournal while it is written, so that the next start
  // removes it after a kill.
  class File {
   public:
    explicit File(QString path, QString tmp = {});
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Creates (truncates) the temporary file with `create_mode` (less the umask); checks the destination first.
    void open(unsigned create_mode = 0666);
    bool is_open() const { return fd_ >= 0; }
    void write(const char* data, qint64 size);
    void write(const QByteArray& data) { write(data.constData(), data.size()); }
    // Gives the temporary (and so the file once committed) this modification time.
    void set_modified(qint64 msecs_since_epoch);
    // The count of bytes written so far.
    qint64 size() const { return written_; }
    // Closes the temporary, flushes it to the disk and renames it onto `path`.
    void commit(std::optional<unsigned> new_mode = std::nullopt);
    // Closes and removes the temporary (nothing happens to `path`).
    void discard();
    const QString& path() const { return path_; }
    const QString& tmp() const { return tmp_; }

   private:
    [[noreturn]] void fail(int err);
    QString path_;
    QString tmp_;
    int fd_ = -1;
    qint64 written_ = 0;
    std::unique_ptr<WriteJournal::Entry> journal_;
  };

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
