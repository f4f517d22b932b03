#include "tavrixcore/util/file_path_util.h"

namespace tavrixcore {

bool FilePathUtil::has_extension(const QString& path) {
  const int sep = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  const QString segment = path.mid(sep + 1);
  const int dot = segment.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0) return false;  // no dot, or only a leading one
  // A name of dots only ("..") has no extension either.
  if (segment.left(dot).count(QLatin1Char('.')) == dot) return false;
  const int ext_len = segment.size() - dot - 1;
  return ext_len >= 1 && ext_len <= 10;
}

}  // namespace tavrixcore
