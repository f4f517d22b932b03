#pragma once

#include <QString>

namespace tavrixcore::engine::lang {

// Identifier quoting for the compilers: double quotes, inner quotes doubled.
QString qid(const QString& name);

}  // namespace tavrixcore::engine::lang
