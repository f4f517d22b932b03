#pragma once

#include <QMetaType>
#include <memory>

namespace tavrixcore {

class ConnConf;
class EngConf;
class ModelConfig;

// Shared records carried inside step parameter values (QVariant).
using ConnConfPtr = std::shared_ptr<ConnConf>;
using EngConfPtr = std::shared_ptr<EngConf>;
using ModelConfigPtr = std::shared_ptr<ModelConfig>;

}  // namespace tavrixcore

Q_DECLARE_METATYPE(tavrixcore::ConnConfPtr)
Q_DECLARE_METATYPE(tavrixcore::EngConfPtr)
Q_DECLARE_METATYPE(tavrixcore::ModelConfigPtr)
