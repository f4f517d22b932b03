/*
 * Replaces files whole: the bytes go to a temporary in the destination's folder, which is flushed
 * and then renamed over the target. File carries this through open, write and commit, and
 * write_file and copy_file run on it; write_part instead fills the temporary over separate calls
 * and leaves the rename to the static commit. Errors are worded by failure(), which examines the
 * destination again before it falls back on the system's reason. Copies that are not meant to be
 * renamed go through write_temp, put_temp and finish_temp, with temp_failure() for their messages.
 */
#include "tavrixcore/util/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>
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
  // The nearest folder that exists: a folder that could not be made for want of room is on the same disk.
  QString dir = QFileInfo(path).absolutePath();
  while (!QFileInfo(dir).isDir() && QFileInfo(dir).absolutePath() != dir) dir = QFileInfo(dir).absolutePath();
  struct statvfs st {};
  // f_bavail is the room left to ordinary users, so a disk with only the superuser's reserve left
  // counts as full. File systems that report no capacity at all have f_blocks 0 and do not count.
  return ::statvfs(QFile::encodeName(dir).constData(), &st) == 0 && st.f_bavail == 0 && st.f_blocks > 0;
}

// False with errno set when the file's data cannot be flushed to the disk.
bool sync_file(const QString& p) {
  const int fd = ::open(QFile::encodeName(p).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  // close() may overwrite errno, so the reason from fsync is kept and put back for the caller.
  const int err = errno;
  ::close(fd);
  errno = err;
  return ok;
}

// Writes every byte or gives the disk's reason (an errno). write() may take fewer bytes than given (a disk filling
// up): the rest is offered again until the disk says why.
int write_all(int fd, const char* data, qint64 size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing sets no errno; treating it as a full disk also keeps the loop
    // from spinning forever.
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    data += n;
    size -= n;
  }
  return 0;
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
  // The folder must be writable even when the file exists, because the temporary is created in it
  // and the rename changes its entries.
  if (!writable(dir)) return QStringLiteral("Cannot save to %1: the folder %2 is read-only.").arg(shown, native(dir));
  // rename() does not look at the permission bits of the file it replaces, so this test is what
  // keeps a read-only file from being overwritten.
  if (fi.exists() && !writable(path)) return QStringLiteral("Cannot save to %1: the file is read-only.").arg(shown);
  return {};
}

void SafeWrite::check_destination(const QString& path) {
  const QString problem = destination_problem(path);
  if (!problem.isEmpty()) throw Error(problem);
}

// "/data/a.csv" gives "/data/.a.csv.<32 hex digits>.tmp". Staying in the same folder matters,
// since rename() cannot cross file systems.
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
    // The whole path is replaced first, then the bare name, for messages that carry only the
    // latter.
    why.replace(tmp, path);
    why.replace(native(tmp), native(path));
    why.replace(QFileInfo(tmp).fileName(), QFileInfo(path).fileName());
  }
  while (why.endsWith(QLatin1Char('.'))) why.chop(1);
  if (why.isEmpty()) why = QStringLiteral("the file could not be written");
  // Both values go into one arg() call, so a "%2" inside a file name is not taken for a
  // placeholder.
  return QStringLiteral("Cannot save to %1: %2.").arg(native(path), why);
}

std::optional<unsigned> SafeWrite::file_mode(const QString& path) {
  struct stat st {};
  // stat() follows links, so a link yields its target's bits; folders and devices yield none.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<unsigned>(st.st_mode & 07777);
}

void SafeWrite::commit(const QString& tmp, const QString& path, std::optional<unsigned> new_mode) {
  // The mode of the file being replaced wins over new_mode; with neither, the temporary keeps the
  // mode it was created with. The bits are set before the rename, so the file never appears under
  // its name with others.
  const std::optional<unsigned> mode = file_mode(path) ? file_mode(path) : new_mode;
  if (mode && ::chmod(QFile::encodeName(tmp).constData(), static_cast<mode_t>(*mode)) != 0) {
    // Saved at once, because removing the temporary can change errno.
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

void SafeWrite::write_part(const QString& part, const QString& path, qint64 offset, const QByteArray& data) {
  if (offset == 0) check_destination(path);
  const QByteArray name = QFile::encodeName(part);
  // Only offset 0 truncates. A later chunk whose part has vanished creates an empty file here,
  // which the size test below then rejects and removes.
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | (offset == 0 ? O_TRUNC : 0), 0666);
  int err = fd < 0 ? errno : 0;
  struct stat st {};
  // After chunks of 4 and 3 bytes the next offset must be 7. A lost, repeated or reordered chunk
  // breaks the match, and the upload has to start again from 0.
  if (err == 0 && (::fstat(fd, &st) != 0 || st.st_size != offset || ::lseek(fd, offset, SEEK_SET) != offset)) {
    ::close(fd);
    ::unlink(name.constData());
    throw Error(failure(path, QStringLiteral("the earlier parts of the file are missing")));
  }
  if (err == 0) err = write_all(fd, data.constData(), data.size());
  // Some file systems report a failed write only at close. An earlier error is kept over this one,
  // and EINTR does not count as a failure.
  if (fd >= 0 && ::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err == 0) return;
  ::unlink(name.constData());
  throw Error(failure(path, QString::fromLocal8Bit(std::strerror(err)), part));
}

QByteArray SafeWrite::stamp(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  // Replacing the file by rename changes the inode, writing in place changes the time or size. The
  // nanoseconds are not padded (5 ns reads ".5"), so stamps are for comparing as equal or not,
  // never for ordering.
  return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino)) + ':' +
         QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ':' +
         QByteArray::number(qint64(st.st_size));
}

void SafeWrite::write_file(const QString& path, const QByteArray& data, std::optional<unsigned> new_mode) {
  File out(path);
  out.open();
  out.write(data);
  out.commit(new_mode);
}

QString SafeWrite::try_write_file(const QString& path, const QByteArray& data, std::optional<unsigned> new_mode) {
  try {
    // Only Error becomes a message; other exceptions pass through to the caller.
    write_file(path, data, new_mode);
  } catch (const Error& e) {
    return e.message();
  }
  return {};
}

void SafeWrite::copy_file(const QString& from, const QString& path, std::optional<unsigned> new_mode) {
  QFile in(from);
  const auto unreadable = [&] {
    return Error(QStringLiteral("Cannot read %1: %2.").arg(native(from), in.errorString()));
  };
  // The source is opened before the destination, so an unreadable one leaves no temporary behind.
  if (!in.open(QIODevice::ReadOnly)) throw unreadable();
  File out(path);
  out.open();
  QByteArray block(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 n = in.read(block.data(), block.size());
    // Leaving by this throw destroys `out`, which removes the half-written temporary.
    if (n < 0) throw unreadable();
    if (n == 0) break;
    out.write(block.constData(), n);
  }
  // The source's bits serve only as the default for a new file; commit still prefers those of an
  // existing destination.
  out.commit(new_mode ? new_mode : file_mode(from));
}

QString SafeWrite::try_copy_file(const QString& from, const QString& path, std::optional<unsigned> new_mode) {
  try {
    copy_file(from, path, new_mode);
  } catch (const Error& e) {
    return e.message();
  }
  return {};
}

bool SafeWrite::no_room(const QString& path, const QString& reason) {
  // The text is compared with strerror() of this process, which is also how the messages built
  // here word a full disk.
  return disk_is_full(path) || reason.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

QString SafeWrite::temp_failure(const QString& tmp, const QString& reason, const QString& source, bool saving) {
  const QString why = no_room(tmp, reason) ? QString::fromLocal8Bit(std::strerror(ENOSPC)) : reason.trimmed();
  QString shown = why.isEmpty() ? QStringLiteral("the copy could not be written") : why;
  while (shown.endsWith(QLatin1Char('.'))) shown.chop(1);
  const QString dir = native(QFileInfo(tmp).absolutePath());
  if (source.isEmpty()) return QStringLiteral("No temporary copy can be written to the folder %1: %2.").arg(dir, shown);
  return (saving ? QStringLiteral("Cannot save to %1: no temporary copy can be written to the folder %2: %3.")
                 : QStringLiteral("Cannot read %1: no temporary copy can be written to the folder %2: %3."))
      .arg(native(source), dir, shown);
}

void SafeWrite::write_temp(const QString& tmp, const QByteArray& data, const QString& source) {
  const QByteArray name = QFile::encodeName(tmp);
  // A new copy is readable by its owner alone; a file already there keeps the mode it has.
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int err = fd < 0 ? errno : 0;
  if (err == 0) err = write_all(fd, data.constData(), data.size());
  if (fd >= 0 && ::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err == 0) return;
  ::unlink(name.constData());
  throw Error(temp_failure(tmp, QString::fromLocal8Bit(std::strerror(err)), source));
}

namespace {
QString device_name(const QIODevice& out) {
  const auto* f = qobject_cast<const QFileDevice*>(&out);
  return f ? f->fileName() : QString();
}
}  // namespace

void SafeWrite::put_temp(QIODevice& out, const QByteArray& data) {
  // A buffered file accepts the bytes and reports the disk's refusal at a later write or the flush: both are checked.
  if (out.write(data) != data.size()) throw Error(temp_failure(device_name(out), out.errorString()));
}

void SafeWrite::finish_temp(QIODevice& out) {
  auto* f = qobject_cast<QFileDevice*>(&out);
  // flush() hands Qt's buffer to the system without forcing it to the disk. error() is asked as
  // well, since an earlier write may have failed with nothing left to flush.
  if ((f && !f->flush()) || (f && f->error() != QFileDevice::NoError))
    throw Error(temp_failure(device_name(out), out.errorString()));
}

SafeWrite::File::File(QString path, QString tmp) : path_(std::move(path)), tmp_(std::move(tmp)) {
  if (tmp_.isEmpty()) tmp_ = temp_path(path_);
}

// After a commit fd_ is -1, so discard() returns early and leaves the renamed file alone.
SafeWrite::File::~File() { discard(); }

void SafeWrite::File::open(unsigned create_mode) {
  discard();
  check_destination(path_);
  // Recorded before the file is created, so a kill between the two steps cannot leave an
  // unrecorded temporary.
  if (WriteJournal::is_temp_of(tmp_, path_)) journal_ = std::make_unique<WriteJournal::Entry>(tmp_, path_);
  fd_ = ::open(QFile::encodeName(tmp_).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
               static_cast<mode_t>(create_mode));
  if (fd_ < 0) fail(errno);
  written_ = 0;
}

void SafeWrite::File::write(const char* data, qint64 size) {
  if (fd_ < 0) throw Error(failure(path_, QStringLiteral("the file is not open")));
  // One failed write ends the whole attempt: fail() removes the temporary, and later writes report
  // that the file is not open.
  if (const int err = write_all(fd_, data, size)) fail(err);
  written_ += size;
}

// Call it after the last write, because a further write would move the time again. 1500 ms becomes
// 1 s and 500,000,000 ns; the access time is left out by UTIME_OMIT.
void SafeWrite::File::set_modified(qint64 msecs_since_epoch) {
  if (fd_ < 0) return;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(msecs_since_epoch / 1000);
  times[1].tv_nsec = static_cast<long>((msecs_since_epoch % 1000) * 1000000);
  (void)::futimens(fd_, times);
}

void SafeWrite::File::commit(std::optional<unsigned> new_mode) {
  if (fd_ < 0) throw Error(failure(path_, QStringLiteral("the file is not open")));
  const int fd = fd_;
  // Cleared before close(), so the destructor cannot close the same number again once another open
  // has been given it.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    const int err = errno;
    QFile::remove(tmp_);
    throw Error(failure(path_, QString::fromLocal8Bit(std::strerror(err)), tmp_));
  }
  SafeWrite::commit(tmp_, path_, new_mode);
  // The entry is dropped only after the rename, when no temporary is left to clean up.
  journal_.reset();
}

void SafeWrite::File::discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  QFile::remove(tmp_);
  journal_.reset();
}

// Takes the errno as an argument because the close and removal here can overwrite it.
void SafeWrite::File::fail(int err) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  QFile::remove(tmp_);
  journal_.reset();
  throw Error(failure(path_, QString::fromLocal8Bit(std::strerror(err)), tmp_));
}

SafeWrite::EarlyWriteback::EarlyWriteback(const QString& tmp) {
  // Opened without O_TRUNC, so bytes already in the file survive.
  fd_ = ::open(QFile::encodeName(tmp).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return;  // the writer reports the problem itself
  // Wakes every 10 ms until stop_ is set. Offset 0 with length 0 covers the file to its end, and
  // the flag only starts the writing without waiting, so the fsync in commit() is still what makes
  // the data durable.
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stop_; }))
      (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  });
}

SafeWrite::EarlyWriteback::~EarlyWriteback() {
  if (fd_ < 0) return;
  {
    // Setting stop_ under the lock keeps the wake-up from slipping in between the thread's test
    // and its sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  // The thread must be gone before fd_ is closed, or it could sync a descriptor that no longer
  // belongs to this file.
  thread_.join();
  ::close(fd_);
}

}  // namespace tavrixcore
