#pragma once

#include <QList>

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/field_desc.h"

namespace tavrixcore {

// A relational database of one kind (TVXConn::is_relational). Which of the members below a kind
// uses is given by field_names(); the others stay empty.
class RelationalConnConf : public ConnConf {
 public:
  explicit RelationalConnConf(TVXConn kind);

  QString host;
  QString port;  // as typed; port_number() checks it
  QString database;
  QString user;
  QString password;  // secret
  QString schema;
  QString database_file;      // SQLITE
  QString connection_string;  // CUSTOM_DB: a DuckDB or SQLite database file
  QString extra_options;
  QString sql_query;
  QString target_table_name;

  std::optional<int> port_number() const;  // none unless 1..65535

  QString friendly_desc() const override;
  QString friendly_long_desc() const override;
  QString type_name() const override { return QStringLiteral("RelationalConnConf"); }
  ConnConfPtr clone() const override;
  bool same_source(const ConnConf& other) const override;
  QStringList field_names() const override;

  // Fields of a kind in declaration order, with their display information; throws
  // InvalidInputError for a kind that is not relational.
  static QList<FieldDesc> field_descs(TVXConn kind);
  static int default_port(TVXConn kind);  // 0 for file-based kinds

 protected:
  QVariant get_field_value(const QString& name) const override;
  void set_field_value(const QString& name, const QVariant& value) override;

 private:
  QString* member(const QString& name);
};

}  // namespace tavrixcore
