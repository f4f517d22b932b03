/*
 * Collects the settings of an S3 connection in a form and turns them into an S3ConnConf.
 * Construction connects the handlers, fills the lists and sample values and, in edit mode,
 * overwrites them with the stored connection. OK runs the field checks and then the tree path
 * check, and accepts the dialog only when both report nothing. get_conn_conf() reads the widgets
 * afresh on each call and checks nothing itself, so a complete result can be relied on only after
 * an accepted OK. A typed endpoint URL takes precedence over the chosen AWS region.
 */
#include "explorer/exp2_s3_conn_dialog.h"

#include <QPixmap>

#include "foundation/icon_manager.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"

using namespace tavrixcore;

Exp2S3ConnDialog::Exp2S3ConnDialog(QWidget* parent, ConnPtr conn_to_edit, RegionPtr initial_region)
    : Exp2ConnDialogBase(parent, std::move(conn_to_edit), std::move(initial_region)) {
  ui.setupUi(this);
  ui.conn_img_label->setPixmap(
      QPixmap(TVXConnIcons::get_icon_path(TVXConn::S3)).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  ui.aws_secret_key_edit->setEchoMode(QLineEdit::Password);
  // Connected before any field is filled, so that a stored endpoint URL set later fires
  // textChanged and disables the AWS region list.
  _create_event_handlers();
  _setup_ui();
  // Must follow _setup_ui(), which writes the sample name and fills the lists that the stored
  // values are then selected from.
  if (edit_mode) _populate_ui_with_conn_conf_to_edit();
  _show_stored_write_permission();
}

void Exp2S3ConnDialog::_create_event_handlers() {
  connect(ui.button_box, &QDialogButtonBox::accepted, this, [this] { _on_ok(); });
  connect(ui.button_box, &QDialogButtonBox::rejected, this, [this] { reject(); });
  connect(ui.region_combo, &QComboBox::currentIndexChanged, this, [this] { _on_region_changed(); });
  connect(ui.endpoint_url_line_edit, &QLineEdit::textChanged, this, [this] { _on_endpoint_url_text_changed(); });
}

void Exp2S3ConnDialog::_setup_ui() {
  _load_regions(ui.region_combo);
  if (initial_region) _set_selected_region(ui.region_combo, initial_region);
  _load_aws_regions();
  _setup_initial_buckets();
  // Real text and not only the placeholder, so an untouched new dialog already passes the name
  // check.
  ui.conn_name_line_edit->setText(SAMPLE_NAME);
  ui.conn_name_line_edit->setPlaceholderText(SAMPLE_NAME);
  adjustSize();
}

// A failure is logged and reported but does not leave the constructor, so the dialog still opens
// and an endpoint URL can be typed in place of a region.
void Exp2S3ConnDialog::_load_aws_regions() {
  try {
    ui.aws_region_combo->clear();
    ui.aws_region_combo->addItem(AWS_REGION_PROMPT);
    for (const auto& aws_region : CloudRegions::get_aws_regions()) {
      // Held as a RegionPtr before it is wrapped, because _set_aws_region() reads the item data
      // back as that type.
      const RegionPtr region = aws_region;
      ui.aws_region_combo->addItem(icons().get_icon_by_region(region).value_or(QIcon()),
                                   region->long_name + QStringLiteral("  [") + region->name + QStringLiteral("] "),
                                   QVariant::fromValue(region));
    }
    ui.aws_region_combo->setCurrentIndex(0);
    logger().debug(QStringLiteral("Loading aws regions finished"));
  } catch (...) {
    logger().error(QStringLiteral("Could not load aws regions"), true);
    alert_box.error(QStringLiteral("Could not load aws regions \n\n"), {}, {}, {}, true);
  }
}

void Exp2S3ConnDialog::_setup_initial_buckets() {
  if (!CoreDef::DEBUG) return;
  ui.bucket_combo->clear();
  ui.bucket_combo->addItem(DEV_BUCKET);
  ui.bucket_combo->setCurrentIndex(0);
}

// Selects by region name. The prompt carries no region and is skipped; a name that is not in the
// list leaves the selection as it was.
void Exp2S3ConnDialog::_set_aws_region(const QString& region_name) {
  for (int i = 0; i < ui.aws_region_combo->count(); ++i) {
    const auto region = ui.aws_region_combo->itemData(i).value<RegionPtr>();
    if (region && region->name == region_name) {
      ui.aws_region_combo->setCurrentIndex(i);
      return;
    }
  }
}

void Exp2S3ConnDialog::_populate_ui_with_conn_conf_to_edit() {
  _set_selected_region(ui.region_combo, conn_to_edit->region);
  ui.region_combo->setEnabled(false);
  ui.conn_name_line_edit->setText(conn_to_edit->name);
  if (conn_to_edit->tree_path) ui.conn_tree_path_line_edit->setText(*conn_to_edit->tree_path);
  const auto* conf = dynamic_cast<const S3ConnConf*>(conn_to_edit->conn_conf.get());
  // With another kind of configuration the dialog keeps the region, name and tree path set above
  // and leaves the S3 fields as they are.
  if (!conf) return;
  ui.aws_access_key_edit->setText(conf->aws_access_key_id);
  ui.aws_secret_key_edit->setText(conf->aws_secret_access_key);
  if (!conf->s3_bucket.isEmpty()) {
    ui.bucket_combo->addItem(conf->s3_bucket);
    // The stored bucket goes to the end and is selected there, since the list may already hold the
    // development bucket: with that one at index 0, the stored one is index 1.
    ui.bucket_combo->setCurrentIndex(ui.bucket_combo->count() - 1);
  }
  if (conf->aws_region) _set_aws_region(*conf->aws_region);
  if (conf->endpoint_url) ui.endpoint_url_line_edit->setText(*conf->endpoint_url);
  if (conf->default_prefix) ui.default_prefix_line_edit->setText(*conf->default_prefix);
}

void Exp2S3ConnDialog::_on_endpoint_url_text_changed() {
  // Disabling keeps the selection, so clearing the URL makes the earlier region count again; until
  // then get_conn_conf() ignores it.
  ui.aws_region_combo->setEnabled(ui.endpoint_url_line_edit->text().isEmpty());
}

void Exp2S3ConnDialog::_on_region_changed() {
  const RegionPtr region = get_selected_region();
  logger().debug(region ? QStringLiteral("region : ") + region->name : QStringLiteral("Region not selected"));
}

QString Exp2S3ConnDialog::_first_failed_check() const {
  if (ui.conn_name_line_edit->text().isEmpty()) return NAME_MISSING;
  if (ui.aws_access_key_edit->text().isEmpty()) return NO_ACCESS_KEY;
  if (ui.aws_secret_key_edit->text().isEmpty()) return NO_SECRET_KEY;
  // One of the two is enough, matching get_conn_conf(), which stores the URL if there is one and
  // otherwise the region.
  if (!_selected_aws_region() && ui.endpoint_url_line_edit->text().isEmpty()) return NO_AWS_REGION;
  if (ui.bucket_combo->currentText().isEmpty()) return NO_BUCKET;
  return {};
}

void Exp2S3ConnDialog::_on_ok() {
  if (const QString failed = _first_failed_check(); !failed.isEmpty()) {
    alert_box.error(failed);
    return;
  }
  if (const QString path_error = _tree_path_error(); !path_error.isEmpty()) {
    alert_box.error(path_error, {}, {}, {}, false, true);
    return;
  }
  accept();
}

ConnConfPtr Exp2S3ConnDialog::get_conn_conf() {
  S3ConnConf::Init init;
  init.aws_access_key_id = ui.aws_access_key_edit->text();
  init.aws_secret_access_key = ui.aws_secret_key_edit->text();
  init.s3_bucket = ui.bucket_combo->currentText();
  const QString prefix = ui.default_prefix_line_edit->text();
  // A prefix is stored with a closing slash: "data/in" becomes "data/in/", "data/in/" stays as it
  // is, and an empty field leaves default_prefix unset.
  if (!prefix.isEmpty()) init.default_prefix = prefix.endsWith(QLatin1Char('/')) ? prefix : prefix + QLatin1Char('/');
  const QString endpoint = ui.endpoint_url_line_edit->text();
  if (!endpoint.isEmpty()) {
    init.endpoint_url = endpoint;
  } else if (const RegionPtr aws_region = _selected_aws_region()) {
    init.aws_region = aws_region->name;
  }
  return std::make_shared<S3ConnConf>(init);
}
