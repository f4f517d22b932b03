#include "tavrixcore/util/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {

QString native(const QString& p) { return QDir::toNativeSeparators(p); }

bool writable(const QString& p) { return ::access(QFile::encodeName(p).constData(), W_OK) == 0; }

bool disk_is_full(const QString& path) {
  struct statvfs st {};
  return ::statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &st) == 0 && st.f_bavail == 0 &&
         st.f_blocks > 0;
}

// False with errno set when the file's data cannot be flushed to the disk.
bool sync_file(const QString& p) {
  const int fd = ::open(QFile::encodeName(p).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  errno = err;
  return ok;
}

void sync_folder(const QString& dir) {
  const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

QString SafeWrite::destination_problem(const QString& path) {
  const QString shown = native(path);
  if (path.trimmed().isEmpty()) return QStringLiteral("Cannot save: no file name was given.");
  const QFileInfo fi(path);
  if (fi.isDir()) return QStringLiteral("Cannot save to %1: it is a folder.").arg(shown);
  const QString dir = fi.absolutePath();
  const QFileInfo di(dir);
  if (!di.exists()) return QStringLiteral("Cannot save to %1: the folder %2 does not exist.").arg(shown, native(dir));
  if (!di.isDir()) return QStringLiteral("Cannot save to %1: %2 is not a folder.").arg(shown, native(dir));
  if (!writable(dir)) return QStringLiteral("Cannot save to %1: the folder %2 is read-only.").arg(shown, native(dir));
  if (fi.exists() && !writable(path)) return QStringLiteral("Cannot save to %1: the file is read-only.").arg(shown);
  return {};
}

void SafeWrite::check_destination(const QString& path) {
  const QString problem = destination_problem(path);
  if (!problem.isEmpty()) throw Error(problem);
}

QString SafeWrite::temp_path(const QString& path) {
  const QFileInfo fi(path);
  return fi.absolutePath() +
         QStringLiteral("/.%1.%2.tmp").arg(fi.fileName(), QUuid::createUuid().toString(QUuid::Id128));
}

QString SafeWrite::failure(const QString& path, const QString& reason, const QString& tmp) {
  const QString problem = destination_problem(path);
  if (!problem.isEmpty()) return problem;
  // A writer that lost the system's reason (a buffered write, an archive library) still names a full disk.
  QString why = disk_is_full(path) ? QString::fromLocal8Bit(std::strerror(ENOSPC)) : reason.trimmed();
  if (!tmp.isEmpty()) {
    why.replace(tmp, path);
    why.replace(native(tmp), native(path));
    why.replace(QFileInfo(tmp).fileName(), QFileInfo(path).fileName());
  }
  while (why.endsWith(QLatin1Char('.'))) why.chop(1);
  if (why.isEmpty()) why = QStringLiteral("the file could not be written");
  return QStringLiteral("Cannot save to %1: %2.").arg(native(path), why);
}

std::optional<unsigned> SafeWrite::file_mode(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<unsigned>(st.st_mode & 07777);
}

void SafeWrite::commit(const QString& tmp, const QString& path, std::optional<unsigned> new_mode) {
  const std::optional<unsigned> mode = file_mode(path) ? file_mode(path) : new_mode;
  if (mode && ::chmod(QFile::encodeName(tmp).constData(), static_cast<mode_t>(*mode)) != 0) {
    const int err = errno;
    QFile::remove(tmp);
    throw Error(failure(path, QString::fromLocal8Bit(std::strerror(err)), tmp));
  }
  // The bytes reach the disk before the name does: after a crash the file is the old one or the whole new one.
  if (!sync_file(tmp)) {
    const int err = errno;
    QFile::remove(tmp);
    throw Error(failure(path, QString::fromLocal8Bit(std::strerror(err)), tmp));
  }
  // rename() replaces the old file in one step, so a reader never sees a missing or half file.
  if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
    const int err = errno;
    QFile::remove(tmp);
    throw Error(failure(path, QString::fromLocal8Bit(std::strerror(err)), tmp));
  }
  // The folder's entry makes the rename itself durable; a file system that cannot sync folders is left as is.
  sync_folder(QFileInfo(path).absolutePath());
}

SafeWrite::EarlyWriteback::EarlyWriteback(const QString& tmp) {
  fd_ = ::open(QFile::encodeName(tmp).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return;  // the writer reports the problem itself
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stop_; }))
      (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  });
}

SafeWrite::EarlyWriteback::~EarlyWriteback() {
  if (fd_ < 0) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
  ::close(fd_);
}

}  // namespace tavrixcore
