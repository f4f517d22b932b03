/*
 * Builds the dialog for a relational connection of one kind, fills it and reads it back. The
 * kind's configuration class drives both directions: its field list decides which rows are drawn,
 * and each line edit carries its field's name as a property, by which stored values are put into
 * the rows and typed values are collected. OK runs the validation and closes the dialog only if it
 * passes; the caller then asks for the configuration, which is built anew from the rows.
 */
#include "explorer/exp2_relational_conn_dialog.h"

#include <QPixmap>
#include <QSizePolicy>

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/conn_conf_class_factory.h"
#include "tavrixcore/api_base/tvx_validator.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/cloud_def/defined_connection.h"

using namespace tavrixcore;

Exp2RelationalConnDialog::Exp2RelationalConnDialog(QWidget* parent, TVXConn conn_type_in, ConnPtr conn_to_edit,
                                                   RegionPtr initial_region)
    : Exp2ConnDialogBase(parent, std::move(conn_to_edit), std::move(initial_region)), conn_type(conn_type_in) {
  ui.setupUi(this);
  conn_user_friendly_name = TVXConnNames::get_name(conn_type);
  const QString title = conn_user_friendly_name + QStringLiteral(" Connection");
  setWindowTitle(title);
  ui.conn_title_label->setText(title);
  ui.conn_img_label->setPixmap(
      QPixmap(TVXConnIcons::get_icon_path(conn_type)).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  // Built without any row values; _create_conn_conf() compares its kind with that of the stored
  // configuration.
  _initial_conn_conf = _conn_conf_class().create();
  ui.conn_name_line_edit->setText(QStringLiteral("Sample ") + TVXConnNames::get_name(conn_type) +
                                  QStringLiteral(" conn"));
  // The order matters: _setup_ui() makes the button box that _create_event_handlers() connects to,
  // and the rows that are filled when editing.
  _setup_ui();
  _create_event_handlers();
  _load_regions(ui.region_combo);
  if (initial_region) _set_selected_region(ui.region_combo, initial_region);
  // Comes after _setup_ui(), so that stored values replace the defaults already placed in the
  // rows.
  if (edit_mode) _populate_ui_with_conn_conf_to_edit();
  _show_stored_write_permission();
}

Exp2RelationalConnDialog::ConnConfClassSource& Exp2RelationalConnDialog::_class_source() {
  // One source is shared by every dialog in the process and is created on first use. As
  // _conn_conf_class() consults it at each call, a change also reaches dialogs that are already
  // open.
  static ConnConfClassSource source;
  return source;
}

void Exp2RelationalConnDialog::set_conn_conf_class_source(ConnConfClassSource source) {
  _class_source() = std::move(source);
}

ConnConfClass Exp2RelationalConnDialog::_conn_conf_class() const {
  // An empty std::function tests as false, which leads to the factory.
  if (const ConnConfClassSource& source = _class_source()) return source(conn_type);
  return ConnConfClassFactory::get_conn_conf_class(conn_type);
}

void Exp2RelationalConnDialog::_setup_ui() {
  QSizePolicy label_policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  label_policy.setHorizontalStretch(0);
  label_policy.setVerticalStretch(0);
  QSizePolicy edit_policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  edit_policy.setHorizontalStretch(1);
  edit_policy.setVerticalStretch(0);
  dynamic_field_labels.clear();
  dynamic_field_line_edits.clear();
  // Generated rows start below the form's fixed ones. With three displayed fields they take grid
  // rows 4, 5 and 6, their object names end in those numbers, and the button box lands in row 7.
  grid_row_index = STARTING_GRID_ROW_INDEX;
  const ConnConfClass conf_class = _conn_conf_class();
  for (const FieldDesc& field : conf_class.fields()) {
    const std::optional<UIMap> ui_map = field.ui_map();
    // A field skipped here gets no line edit, so _create_conn_conf() passes no typed value for it.
    if (!ui_map || !ui_map->auto_display) continue;
    const QString row = QString::number(grid_row_index);

    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("dynamic_field_label_") + row);
    label->setText(ui_map->visible_name +
                   (ui_map->is_required ? QStringLiteral(" : ") : QStringLiteral(" (Optional): ")));
    // setSizePolicy() replaces the whole policy, so the widget's own height-for-width flag is
    // carried over first.
    label_policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
    label->setSizePolicy(label_policy);
    ui.gridLayout->addWidget(label, grid_row_index, 0, 1, 1, Qt::AlignLeft);
    dynamic_field_labels << label;

    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("dynamic_field_line_edit_") + row);
    edit->setMaximumSize(MAX_WIDTH_FOR_LINE_EDITS, 1000);
    // This property is the sole link from a line edit back to its field; filling and reading the
    // rows both depend on it.
    edit->setProperty(qPrintable(FIELD_NAME_PROPERTY), field.name);
    // A default is real text and is submitted if left alone. A tip is just a placeholder: text()
    // stays empty, so the row counts as not filled in.
    if (!ui_map->default_value.isEmpty())
      edit->setText(ui_map->default_value);
    else if (!ui_map->tip.isEmpty())
      edit->setPlaceholderText(ui_map->tip);
    if (ui_map->is_password) edit->setEchoMode(QLineEdit::Password);
    edit_policy.setHeightForWidth(edit->sizePolicy().hasHeightForWidth());
    edit->setSizePolicy(edit_policy);
    ui.gridLayout->addWidget(edit, grid_row_index, 1, 1, 1);
    // The list is still empty for the first generated row, so that one takes the focus.
    if (dynamic_field_line_edits.isEmpty()) edit->setFocus();
    dynamic_field_line_edits << edit;
    ++grid_row_index;
  }
  button_box = new QDialogButtonBox(this);
  button_box->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
  button_box->setObjectName(QStringLiteral("button_box"));
  ui.gridLayout->addWidget(button_box, grid_row_index, 1, 1, 1);
}

void Exp2RelationalConnDialog::_create_event_handlers() {
  connect(button_box, &QDialogButtonBox::accepted, this, [this] { _on_ok(); });
  connect(button_box, &QDialogButtonBox::rejected, this, [this] { reject(); });
}

void Exp2RelationalConnDialog::_populate_ui_with_conn_conf_to_edit() {
  _set_selected_region(ui.region_combo, conn_to_edit->region);
  // The region of an existing connection is shown but cannot be changed here.
  ui.region_combo->setEnabled(false);
  ui.conn_name_line_edit->setText(conn_to_edit->name);
  if (conn_to_edit->tree_path) ui.conn_tree_path_line_edit->setText(*conn_to_edit->tree_path);
  const ConnConfPtr& stored = conn_to_edit->conn_conf;
  // Without a stored configuration the rows keep the defaults from _setup_ui().
  if (!stored) return;
  for (QLineEdit* edit : std::as_const(dynamic_field_line_edits)) {
    const QString name = edit->property(qPrintable(FIELD_NAME_PROPERTY)).toString();
    // A row whose field the stored configuration does not know keeps its default as well.
    if (!stored->has_field(name)) continue;
    // An absent value is empty text.
    edit->setText(conn_conf_util::to_text(stored->field(name)));
  }
}

std::pair<ConnConfPtr, QString> Exp2RelationalConnDialog::_create_conn_conf() const {
  const ConnConfClass conf_class = _conn_conf_class();
  QVariantMap rows;
  for (const QLineEdit* edit : dynamic_field_line_edits) {
    const QString name = edit->property(qPrintable(FIELD_NAME_PROPERTY)).toString();
    const QString text = edit->text();
    const auto desc = conf_class.field_desc(name);
    // A field without a description or display information counts as optional. An empty required
    // row is passed on as an empty string rather than as absent, so the validator gets to judge
    // it.
    const bool optional = !desc || !desc->ui_map() || !desc->ui_map()->is_required;
    rows.insert(name, text.isEmpty() && optional ? QVariant() : QVariant(text));
  }
  ConnConfPtr conf;
  // The conditional yields a temporary pointer; binding it to a const reference keeps it alive
  // until the method returns.
  const ConnConfPtr& stored = edit_mode ? conn_to_edit->conn_conf : nullptr;
  if (stored && stored->conn_type == _initial_conn_conf->conn_type) {
    // The typed values go into a clone, so input that the validator refuses leaves the stored
    // configuration as it was.
    conf = stored->clone();
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) conf->set_field(it.key(), it.value());
  } else {
    // A new configuration gets the field's own name as its query text, replacing a row's value
    // should the class display that field. The branch above keeps the stored query instead.
    rows.insert(SQL_QUERY, SQL_QUERY);
    conf = conf_class.create(rows);
  }
  const auto [field_name, error] = TVXValidator::validate(*conf);
  if (error.isEmpty()) return {conf, {}};
  return {nullptr, _display_name(field_name) + QStringLiteral(" field is not valid.\nError: ") + error};
}

// Turns a field name from the validator into the label the user sees, falling back to the raw name
// when the field is unknown, has no display information or has an empty visible name.
QString Exp2RelationalConnDialog::_display_name(const QString& field_name) const {
  const ConnConfClass conf_class = _conn_conf_class();
  for (const FieldDesc& field : conf_class.fields()) {
    if (field.name != field_name) continue;
    const std::optional<UIMap> ui_map = field.ui_map();
    if (!ui_map) continue;
    return ui_map->visible_name.isEmpty() ? field_name : ui_map->visible_name;
  }
  return field_name;
}

// Stops at the first problem, so the user sees one message at a time: configuration, then name,
// then tree path. The configuration built here is dropped again.
bool Exp2RelationalConnDialog::_validate() {
  const auto [conf, error] = _create_conn_conf();
  if (!conf) {
    alert_box.error(error, {}, {}, {}, false, true);
    return false;
  }
  if (get_conn_name().isEmpty()) {
    alert_box.error(NAME_MISSING, {}, {}, {}, false, true);
    return false;
  }
  if (const QString path_error = _tree_path_error(); !path_error.isEmpty()) {
    alert_box.error(path_error, {}, {}, {}, false, true);
    return false;
  }
  return true;
}

void Exp2RelationalConnDialog::_on_ok() {
  if (_validate()) accept();
}

// Each call reads the rows afresh and validates them again, so it returns a separate object every
// time and follows later edits.
ConnConfPtr Exp2RelationalConnDialog::get_conn_conf() {
  auto [conf, error] = _create_conn_conf();
  if (!conf) alert_box.error(error, {}, {}, {}, false, true);
  return conf;
}
