/*
 * Builds the items of the model tree, deriving each one's type from the data it is given, and
 * tells whether a prefix's models still have to be fetched. That answer is worked out from
 * sub_elements on each call rather than stored. Add children through add_sub_element, because
 * appending to the list directly would leave the loading placeholder among them.
 */
#include "models/model_location_tree_element.h"

#include "tavrixcore/api_k8s/model_meta.h"
#include "tavrixcore/api_k8s/model_meta_version.h"
#include "tavrixcore/api_k8s/model_prefix.h"
#include "tavrixcore/core_def/errors.h"

QString to_string(ModelLocationTreeElementType t) {
  switch (t) {
    case ModelLocationTreeElementType::PREFIX:
      return QStringLiteral("PREFIX");
    case ModelLocationTreeElementType::PREFIX_PART:
      return QStringLiteral("PREFIX_PART");
    case ModelLocationTreeElementType::MODEL:
      return QStringLiteral("MODEL");
    case ModelLocationTreeElementType::LOADING:
      return QStringLiteral("LOADING");
  }
  return {};
}

ModelLocationTreeElement::ModelLocationTreeElement(std::optional<QString> name,
                                                   std::shared_ptr<tavrixcore::ModelPrefix> model_prefix,
                                                   std::shared_ptr<tavrixcore::ModelMeta> model_meta,
                                                   std::shared_ptr<tavrixcore::ModelMetaVersion> model_meta_version,
                                                   QList<Ptr> sub_elements)
    : TreeElement(),
      model_prefix(std::move(model_prefix)),
      model_meta(std::move(model_meta)),
      model_meta_version(std::move(model_meta_version)),
      sub_elements(std::move(sub_elements)) {
  if (!name && !this->model_prefix && !this->model_meta) {
    throw tavrixcore::InvalidInputError(QStringLiteral("name or model_meta or model_prefix must be assigned"));
  }
  // A model takes precedence over a prefix when both are given. An explicit name replaces only the
  // label: name "x" with a prefix whose key is "a/b" gives a PREFIX shown as "x".
  if (this->model_meta) {
    this->name = name.value_or(this->model_meta->name);
    element_type = ModelLocationTreeElementType::MODEL;
  } else if (this->model_prefix) {
    this->name = name.value_or(this->model_prefix->key);
    element_type = ModelLocationTreeElementType::PREFIX;
  } else {
    // The check at the top guarantees a name here, as there is neither a model nor a prefix.
    this->name = *name;
    element_type = ModelLocationTreeElementType::PREFIX_PART;
  }
}

void ModelLocationTreeElement::add_sub_element(Ptr sub_element) {
  // A list of just the placeholder becomes [A] when A is added; adding B then gives [A, B].
  if (has_load_element()) sub_elements.clear();
  sub_elements.append(std::move(sub_element));
}

bool ModelLocationTreeElement::has_load_element() const {
  // The placeholder counts only when it stands alone; beside other items it is not reported.
  return sub_elements.size() == 1 && sub_elements.first()->element_type == ModelLocationTreeElementType::LOADING;
}

bool ModelLocationTreeElement::has_model_sub_element() const {
  for (const auto& e : sub_elements) {
    if (e->element_type == ModelLocationTreeElementType::MODEL) return true;
  }
  return false;
}

ModelLocationTreeElement::Ptr ModelLocationTreeElement::create_loading_element() {
  auto e = std::make_shared<ModelLocationTreeElement>(QStringLiteral("Loading.."));
  // The constructor needs a name and makes a named item a PREFIX_PART, so the type is corrected
  // afterwards.
  e->element_type = ModelLocationTreeElementType::LOADING;
  e->disabled = true;
  return e;
}

// A prefix with no model directly under it keeps answering true, even after a fetch that found
// none.
bool ModelLocationTreeElement::needs_load() const {
  return has_load_element() || (is_model_prefix() && !has_model_sub_element());
}
