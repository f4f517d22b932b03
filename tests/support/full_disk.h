#pragma once

#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>

namespace tavrix_test {

// A small disk of its own at a folder (a tmpfs, so root only), that a test fills to the last byte: writes
// there fail with "No space left on device" as on a full disk. Unmounted when it goes.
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

  // Takes every free byte; true when the disk is full.
  bool fill() {
    QFile f(_folder + QStringLiteral("/.filler"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
    const QByteArray block(4096, 'f');
    while (f.write(block) == block.size()) {
    }
    while (f.write("f", 1) == 1) {
    }
    return true;
  }
  void free_up() { QFile::remove(_folder + QStringLiteral("/.filler")); }

 private:
  QString _folder;
  bool _mounted = false;
  QString _why;
};

}  // namespace tavrix_test
