#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tavrixcore::engine::lang {

// The helper groups of the Python back end in emission order: ("base", ...) first, then one group per family.
const QList<QPair<QString, QString>>& python_prelude_sections();

// The groups (base left out: it is always emitted) that Python code naming helpers needs: each group that
// defines a helper the code names, with every group the helpers of those name in turn, in emission order.
QStringList python_prelude_needs(const QString& code);
// The groups `groups` need with themselves (base left out), in emission order.
QStringList python_prelude_closure(const QStringList& groups);

}  // namespace tavrixcore::engine::lang
