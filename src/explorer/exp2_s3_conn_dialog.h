#pragma once

#include "explorer/exp2_conn_dialog_base.h"
#include "ui_form_object_store_conn.h"

// Defines or edits a connection to S3 object storage (Amazon S3, or an S3-compatible service through its endpoint
// URL). The secret access key is always shown masked.
class Exp2S3ConnDialog : public Exp2ConnDialogBase {
  Q_OBJECT

 public:
  inline static const QString SAMPLE_NAME = QStringLiteral("Sample S3 Connection");
  inline static const QString AWS_REGION_PROMPT = QStringLiteral("Select region or type endpoint url");
  inline static const QString DEV_BUCKET = QStringLiteral("tavrix-dev-bucket");
  inline static const QString NO_ACCESS_KEY = QStringLiteral("You must enter Access key ID");
  inline static const QString NO_SECRET_KEY = QStringLiteral("You must enter Secret access key");
  inline static const QString NO_AWS_REGION = QStringLiteral("You must select AWS Region or type Endpoint URL");
  inline static const QString NO_BUCKET = QStringLiteral("You must enter bucket name");

  Exp2S3ConnDialog(QWidget* parent, ConnPtr conn_to_edit = nullptr, RegionPtr initial_region = nullptr);

  // A new configuration from the fields: the endpoint URL when one is typed, else the chosen AWS region.
  tavrixcore::ConnConfPtr get_conn_conf() override;
  RegionPtr get_selected_region() const override { return _current_region(ui.region_combo); }
  QString get_conn_name() const override { return ui.conn_name_line_edit->text(); }
  std::optional<QString> get_tree_path() const override { return _text_or_none(ui.conn_tree_path_line_edit); }
  QCheckBox* readonly_check() const override { return ui.readonly_check; }

  // The AWS region of the current entry; none for the prompt.
  RegionPtr _selected_aws_region() const { return _current_region(ui.aws_region_combo); }
  void _set_aws_region(const QString& region_name);
  // The first failing check's message, in the order the fields are read; empty when every check passes.
  QString _first_failed_check() const;

  Ui_ObjectStoreConnForm ui;

 private:
  void _create_event_handlers();
  void _setup_ui();
  void _load_aws_regions();
  void _setup_initial_buckets();
  void _populate_ui_with_conn_conf_to_edit();
  void _on_endpoint_url_text_changed();
  void _on_region_changed();
  void _on_ok();
};
