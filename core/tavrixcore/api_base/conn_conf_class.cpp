/*
 * Pairs a connection kind with a maker function and its field descriptions; both create() forms
 * start from a fresh object made by that function.
 */
#include "tavrixcore/api_base/conn_conf_class.h"

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

ConnConfClass::ConnConfClass(TVXConn kind, QString class_name, std::function<ConnConfPtr()> make,
                             QList<FieldDesc> fields)
    : kind_(kind), class_name_(std::move(class_name)), make_(std::move(make)), fields_(std::move(fields)) {}

ConnConfPtr ConnConfClass::create() const { return make_(); }

// Fields are set in the map's sorted key order, not the caller's. If set_field() throws, the
// partly filled object is released and nothing is returned.
ConnConfPtr ConnConfClass::create(const QVariantMap& fields) const {
  ConnConfPtr c = make_();
  for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
    // Kinds without a query accept the dialogs' sql_query keyword and have nothing to keep.
    if (it.key() == QLatin1String("sql_query") && !c->has_field(it.key())) continue;
    c->set_field(it.key(), it.value());
  }
  return c;
}

std::optional<FieldDesc> ConnConfClass::field_desc(const QString& name) const {
  for (const auto& f : fields_)
    if (f.name == name) return f;
  return std::nullopt;
}

}  // namespace tavrixcore
