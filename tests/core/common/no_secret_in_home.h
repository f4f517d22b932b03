#pragma once

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace tavrix_test {

// Every file under folder (hidden ones and sub-folders included, symbolic links not followed) whose bytes hold
// needle, as paths relative to folder, sorted. Files that cannot be opened are listed with " (unreadable)", but
// for those gone by then (a temporary file renamed by a process that was still ending).
inline QStringList files_holding(const QString& folder, const QByteArray& needle) {
  QStringList out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
  const qsizetype overlap = needle.size() > 0 ? needle.size() - 1 : 0;
  while (it.hasNext()) {
    const QString path = it.next();
    const QString rel = path.mid(folder.size() + 1);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      if (!QFileInfo::exists(path)) continue;
      out << rel + QStringLiteral(" (unreadable)");
      continue;
    }
    // Read in blocks, keeping the tail of the previous block so that a needle across two blocks is found.
    QByteArray carry;
    while (!f.atEnd()) {
      const QByteArray block = carry + f.read(1 << 20);
      if (block.contains(needle)) {
        out << rel;
        break;
      }
      carry = block.right(overlap);
    }
  }
  out.sort();
  return out;
}

}  // namespace tavrix_test
