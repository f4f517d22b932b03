#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace tavrixcore::engine::lang {

// The helper groups of the Python back end in emission order: ("base", ...) first, then one group per family.
const QList<QPair<QString, QString>>& python_prelude_sections();

}  // namespace tavrixcore::engine::lang
