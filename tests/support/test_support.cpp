/*
 * Helpers shared by the test programs: waiting with a live event loop, files and folders for test
 * data, splitting long tables over several runs, and a small ZIP writer. Most stand alone; the
 * shard functions share one environment variable, and the ZIP writer builds on the checksum and
 * byte order helpers above it.
 */
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <ctime>

namespace tavrix_test {

qint64 thread_cpu_ms() {
  // This clock counts the calling thread only, so work done on other threads does not show in the
  // result.
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<qint64>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool wait_until(const std::function<bool()>& pred, int timeout_ms) {
  QDeadlineTimer deadline(timeout_ms);
  while (!pred()) {
    // Asks once more after the deadline, so a condition that came true during the last round of
    // events still counts. With a timeout of 0 the events are not processed at all.
    if (deadline.hasExpired()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

qint64 read_pid(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  // A file that exists but is still empty gives 0 as well, so a caller can poll until the number
  // is positive.
  return f.readAll().trimmed().toLongLong();
}

QString endless_code_naming_its_pid(const QString& pid_file) {
  return QStringLiteral(
             "import os\n"
             "def f(df):\n"
             "    with open('%1', 'w') as fh:\n"
             "        fh.write(str(os.getpid()))\n"
             "    while True:\n"
             "        pass\n")
      .arg(pid_file);
}

void fast_simulation() { qputenv("TAVRIX_SIM_FAST", "1"); }

QString temp_dir(const QString& name) {
  QString base = qEnvironmentVariable("TAVRIX_HOME");
  if (base.isEmpty()) base = QDir::tempPath();
  const QString path = QDir(base).filePath(QStringLiteral("test_tmp/") + name);
  // The old folder goes first: a second call with the same name starts empty again.
  QDir(path).removeRecursively();
  QDir().mkpath(path);
  return path;
}

bool in_shard(int k) {
  // Read once, at the first call; a later change of the variable has no effect.
  static const QList<QByteArray> shard = qgetenv("TAVRIX_TEST_SHARD").split('/');
  // "1/3" gives i = 1 and n = 3, so rows 1, 4 and 7 run, counted from 0. Text without exactly one
  // slash leaves n at 0 and every row runs.
  const int i = shard.value(0).toInt(), n = shard.size() == 2 ? shard[1].toInt() : 0;
  return n <= 1 || k % n == i;
}

bool row_of_another_shard() {
  // One counter serves the whole process and moves on with each call, so call this exactly once
  // per row.
  static int k = 0;
  return !in_shard(k++);
}

QString write_file(const QString& dir, const QString& name, const QByteArray& bytes) {
  const QString p = dir + "/" + name;
  QFile f(p);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write");
  f.write(bytes);
  return p;
}

namespace {

quint32 crc32(const QByteArray& data) {
  static quint32 table[256] = {0};
  // Entry 1 is non-zero once the table is filled, so it marks the first use; entry 0 stays 0 and
  // could not.
  if (!table[1])
    for (quint32 i = 0; i < 256; ++i) {
      quint32 c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
  quint32 c = 0xFFFFFFFFu;
  for (char ch : data) c = table[(c ^ static_cast<quint8>(ch)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// ZIP numbers are little-endian: 0x1234 is written as 34 12.
void put16(QByteArray& b, quint16 v) { b.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8)); }
void put32(QByteArray& b, quint32 v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }

}  // namespace

// Each entry goes into `out` as header, name and data, while `central` collects its directory
// record with the offset where that header began. Name lengths and the entry count have 16 bits,
// sizes and offsets 32, so the input must stay within them.
void write_zip(const QString& path, const QList<QPair<QString, QByteArray>>& entries) {
  QByteArray out, central;
  for (const auto& [name, data] : entries) {
    const QByteArray n = name.toUtf8();
    const quint32 offset = static_cast<quint32>(out.size());
    put32(out, 0x04034b50), put16(out, 20), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0);
    put32(out, crc32(data)), put32(out, data.size()), put32(out, data.size()), put16(out, n.size()), put16(out, 0);
    out += n + data;
    put32(central, 0x02014b50), put16(central, 20), put16(central, 20), put16(central, 0), put16(central, 0);
    put16(central, 0), put16(central, 0), put32(central, crc32(data)), put32(central, data.size());
    put32(central, data.size()), put16(central, n.size()), put16(central, 0), put16(central, 0), put16(central, 0);
    put16(central, 0), put32(central, 0), put32(central, offset);
    central += n;
  }
  // Taken before the directory is appended, because the closing record must point to its start.
  const quint32 cd_offset = static_cast<quint32>(out.size());
  out += central;
  put32(out, 0x06054b50), put16(out, 0), put16(out, 0), put16(out, entries.size()), put16(out, entries.size());
  put32(out, central.size()), put32(out, cd_offset), put16(out, 0);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  f.write(out);
}

}  // namespace tavrix_test
