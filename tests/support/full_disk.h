#pragma once

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>

namespace tavrix_test {

// A small disk of its own at a folder (a tmpfs, so root only), that a test fills to the last byte or to a few KiB
// short of it: writes there fail with "No space left on device" as on a full disk, at once or part way through a
// file larger than the room left. Unmounted when it goes.
class FullDisk {
 public:
  explicit FullDisk(QString folder, int kib = 256) : _folder(std::move(folder)) {
    QDir().mkpath(_folder);
    const QByteArray options = QByteArrayLiteral("size=") + QByteArray::number(kib) + 'k';
    if (::mount("tmpfs", QFile::encodeName(_folder).constData(), "tmpfs", 0, options.constData()) == 0)
      _mounted = true;
    else
      _why = QStringLiteral("no small disk can be mounted here (%1); this test needs root")
                 .arg(QString::fromLocal8Bit(std::strerror(errno)));
  }
  ~FullDisk() {
    if (_mounted) ::umount2(QFile::encodeName(_folder).constData(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  bool mounted() const { return _mounted; }
  QString why() const { return _why; }
  QString folder() const { return _folder; }

  // Takes every free byte but `leave_kib` KiB; true when the disk then has exactly that much room.
  bool fill(int leave_kib = 0) {
    QFile f(_folder + QStringLiteral("/.filler"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
    const QByteArray block(4096, 'f');
    const qint64 leave = qint64(leave_kib) * 1024;
    while (free_bytes() > leave && f.write(block) == block.size()) {
    }
    if (leave == 0)
      while (f.write("f", 1) == 1) {
      }
    return free_bytes() == leave;
  }
  // The bytes the disk still has room for.
  qint64 free_bytes() const {
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(_folder).constData(), &st) != 0) return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
  }
  void free_up() { QFile::remove(_folder + QStringLiteral("/.filler")); }

 private:
  QString _folder;
  bool _mounted = false;
  QString _why;
};

}  // namespace tavrix_test
