#pragma once

#include <QString>
#include <QVersionNumber>
#include <optional>

namespace tavrixcore {

// A whole release number ("24.1", "24.10.0"), normalised so that trailing zeros do not count ("24.1.0.0" is
// "24.1.0"); none for anything else (empty text, a suffix such as "-beta", "latest"). Every comparison of
// application and Cloud Worker versions goes through it.
std::optional<QVersionNumber> parse_version(const QString& text);

}  // namespace tavrixcore
