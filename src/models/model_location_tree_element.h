#pragma once

#include <QList>
#include <optional>

#include "models/tree_element.h"

namespace tavrixcore {
struct ModelPrefix;
struct ModelMeta;
struct ModelMetaVersion;
}  // namespace tavrixcore

enum class ModelLocationTreeElementType : int { PREFIX = 0, PREFIX_PART, MODEL, LOADING };
QString to_string(ModelLocationTreeElementType t);

// A model prefix, a part of a prefix path, a registered model, or the loading placeholder of a prefix whose
// models have not been fetched.
class ModelLocationTreeElement : public TreeElement {
 public:
  using Ptr = std::shared_ptr<ModelLocationTreeElement>;

  // At least one of name, model_prefix and model_meta is needed (InvalidInputError otherwise).
  explicit ModelLocationTreeElement(std::optional<QString> name = std::nullopt,
                                    std::shared_ptr<tavrixcore::ModelPrefix> model_prefix = nullptr,
                                    std::shared_ptr<tavrixcore::ModelMeta> model_meta = nullptr,
                                    std::shared_ptr<tavrixcore::ModelMetaVersion> model_meta_version = nullptr,
                                    QList<Ptr> sub_elements = {});

  // Adds a sub-element; a lone loading placeholder gives way to it.
  void add_sub_element(Ptr sub_element);
  bool has_load_element() const;
  bool has_model_sub_element() const;
  static Ptr create_loading_element();
  bool needs_load() const;
  bool is_model_prefix() const { return element_type == ModelLocationTreeElementType::PREFIX; }
  bool is_model() const { return element_type == ModelLocationTreeElementType::MODEL; }

  QString name;
  std::shared_ptr<tavrixcore::ModelPrefix> model_prefix;
  std::shared_ptr<tavrixcore::ModelMeta> model_meta;
  std::shared_ptr<tavrixcore::ModelMetaVersion> model_meta_version;
  QList<Ptr> sub_elements;
  ModelLocationTreeElementType element_type = ModelLocationTreeElementType::PREFIX_PART;
};
