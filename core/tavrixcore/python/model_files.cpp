#include "tavrixcore/python/model_files.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <mutex>

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {
std::mutex g_mutex;
ModelFiles::Locator g_locator;
}  // namespace

ModelFiles::LogChunk ModelFiles::log_chunk(const QString& path, qint64 from, bool all) {
  LogChunk out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    out.next = std::max<qint64>(0, from);
    return out;
  }
  const qint64 size = f.size();
  from = std::max<qint64>(0, from);
  if (from >= size) {
    out.next = size;
    return out;
  }
  if (from > 0) {
    f.seek(from - 1);
    char prev = 0;
    if (f.getChar(&prev) && prev != '\n') {
      // Not at a line start: the rest of that line was already reported or is not ours to split.
      while (f.getChar(&prev) && prev != '\n') {
      }
      from = f.pos();
      if (from >= size) {
        out.next = size;
        return out;
      }
    }
  }
  f.seek(from);
  const QByteArray bytes = f.read(size - from);
  const qsizetype end = all ? bytes.size() : bytes.lastIndexOf('\n') + 1;
  out.text = bytes.left(end);
  out.next = from + end;
  return out;
}

QString ModelFiles::sha256_of_file(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Could not read %1: %2").arg(path, f.errorString()));
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(&f);
  return QString::fromLatin1(h.result().toHex());
}

QJsonObject ModelFiles::read_model_json(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Could not read %1: %2").arg(path, f.errorString()));
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
  if (!doc.isObject()) throw InvalidInputError(QStringLiteral("%1 is not a model definition").arg(path));
  return doc.object();
}

void ModelFiles::set_locator(Locator locator) {
  std::lock_guard g(g_mutex);
  g_locator = std::move(locator);
}

ModelFiles::Locator ModelFiles::locator() {
  std::lock_guard g(g_mutex);
  return g_locator;
}

}  // namespace tavrixcore
