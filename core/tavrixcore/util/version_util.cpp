/*
 * Turns text into a normalised version, accepting only a whole number.
 */
#include "tavrixcore/util/version_util.h"

namespace tavrixcore {

std::optional<QVersionNumber> parse_version(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  qsizetype suffix = 0;
  const QVersionNumber v = QVersionNumber::fromString(text, &suffix);
  // "24.1-beta" stops parsing at 4 of 9 characters, so gives none.
  if (v.isNull() || suffix != text.size()) return std::nullopt;
  return v.normalized();
}

}  // namespace tavrixcore
