#pragma once

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <utility>

#include "explorer/exp2_conn_dialog_base.h"
#include "tavrixcore/api_base/conn_conf_class.h"
#include "tavrixcore/core_def/tvx_conn.h"
#include "ui_form_sql_source_conn.h"

// Defines or edits a connection to a relational database of one kind. Its input rows are generated from the
// kind's configuration class: one label and line edit per field whose display information asks for one.
class Exp2RelationalConnDialog : public Exp2ConnDialogBase {
  Q_OBJECT

 public:
  static constexpr int MAX_WIDTH_FOR_LINE_EDITS = 500;
  static constexpr int STARTING_GRID_ROW_INDEX = 4;
  inline static const QString FIELD_NAME_PROPERTY = QStringLiteral("field_name");
  inline static const QString SQL_QUERY = QStringLiteral("sql_query");

  Exp2RelationalConnDialog(QWidget* parent, tavrixcore::TVXConn conn_type, ConnPtr conn_to_edit = nullptr,
                           RegionPtr initial_region = nullptr);

  // A new, validated configuration from the rows; none after showing the validation message.
  tavrixcore::ConnConfPtr get_conn_conf() override;
  RegionPtr get_selected_region() const override { return _current_region(ui.region_combo); }
  QString get_conn_name() const override { return ui.conn_name_line_edit->text(); }
  std::optional<QString> get_tree_path() const override { return _text_or_none(ui.conn_tree_path_line_edit); }
  QCheckBox* readonly_check() const override { return ui.readonly_check; }

  // The configuration built from the rows, or the message naming the field the validator refused. A new
  // connection starts from the class defaults; an edited one from its stored configuration, so that fields
  // without a row keep their values. An empty optional row is stored as absent.
  std::pair<tavrixcore::ConnConfPtr, QString> _create_conn_conf() const;
  bool _validate();
  tavrixcore::ConnConfClass _conn_conf_class() const;

  // Replaces the factory's configuration classes (tests); empty restores the factory.
  using ConnConfClassSource = std::function<tavrixcore::ConnConfClass(tavrixcore::TVXConn)>;
  static void set_conn_conf_class_source(ConnConfClassSource source);

  Ui_SqlSourceConnForm ui;
  const tavrixcore::TVXConn conn_type;
  QString conn_user_friendly_name;
  tavrixcore::ConnConfPtr _initial_conn_conf;
  QList<QLabel*> dynamic_field_labels;
  QList<QLineEdit*> dynamic_field_line_edits;
  int grid_row_index = STARTING_GRID_ROW_INDEX;
  QDialogButtonBox* button_box = nullptr;

 private:
  void _setup_ui();
  void _create_event_handlers();
  void _populate_ui_with_conn_conf_to_edit();
  QString _display_name(const QString& field_name) const;
  void _on_ok();
  static ConnConfClassSource& _class_source();
};
