/*
 * Runs a model search in a thread job and turns the answer into a table of names and versions with
 * a choice of alias. _on_search starts one job at a time, _run fills op_result and
 * model_search_results, and _search_finished reads both to rebuild the tree. Selecting a row then
 * looks its name up in model_search_result_list, fills the alias combo and reveals OK.
 * _reset_dialog brings the widgets back to the unselected state before a search and again before
 * its outcome is shown.
 */
#include "dialogs/search_models_dialog.h"

#include <QDateTime>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidgetItem>

#include "foundation/icon_manager.h"
#include "foundation/notifier.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/search_models_request.h"
#include "tavrixcore/core_conf/log_manager.h"

using namespace tavrixcore;

SearchModelsThread::SearchModelsThread(QObject* parent, WorksheetManagerPtr wsm_in,
                                       std::optional<QString> filter_string_b64_in, int max_results_in,
                                       const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      wsm(std::move(wsm_in)),
      filter_string_b64(std::move(filter_string_b64_in)),
      max_results(max_results_in) {}

// Touches no widgets; the outcome is left in the job's fields for _search_finished. After a
// failure model_search_results stays none and op_result carries the message.
void SearchModelsThread::_run() {
  const SearchModelsRequest request(filter_string_b64, max_results);
  const auto answer = wsm->api_manager().ask(request, wsm->webs_client());
  op_result = answer->op_result;
  if (!op_result.success) return;
  model_search_results = answer->model_search_results;
}

SearchModelsDialog::SearchModelsDialog(QWidget* parent, WorksheetManagerPtr wsm_in) : TVXDialog(parent) {
  ui.setupUi(this);
  setWindowIcon(icons().mlflow_icon());
  ui.results_tree->setStyleSheet(QStringLiteral("QTreeWidget::item { padding: 2px 0; }"));
  _reset_dialog();
  ui.results_tree->setRootIsDecorated(false);
  connect(ui.results_tree, &QTreeWidget::itemSelectionChanged, this, [this] { _on_result_tree_changed(); });
  connect(ui.open_mlflow_ui_button, &QPushButton::clicked, this, [this] { _on_open_mlflow_ui_button(); });
  wsm = std::move(wsm_in);
  connect(ui.search_button, &QPushButton::clicked, this, [this] { _on_search(); });
  connect(ui.mlflow_help_button, &QToolButton::clicked, this, [this] { _on_open_mlflow_ui_help(); });
  // _on_open_mlflow_ui_help shows this tooltip as its message, so the button must keep the full
  // text.
  ui.mlflow_help_button->setToolTip(help_text());
}

SearchModelsDialog::~SearchModelsDialog() = default;

QString SearchModelsDialog::help_text() {
  return QStringList{
      QStringLiteral("You can explore MLflow UI (User Interface) to find registered models OR experimental models "
                     "that are not registered yet."),
      QString(),
      QStringLiteral("Once an ideal resource is found, please copy the URI (Uniform Resource Identifier) in one of "
                     "the following formats: "),
      QString(),
      QStringLiteral("For Registered models-"),
      QStringLiteral("models:/model_name/version"),
      QStringLiteral("Such as  models:/My fav model/3"),
      QStringLiteral("Or  models:/My fav model/latest"),
      QString(),
      QStringLiteral("For experiments-"),
      QStringLiteral("runs:/run_id/model"),
      QStringLiteral("Such as  runs:/b848a61.../model"),
      QString(),
      QStringLiteral("Tip: If you do not see a 'Register Model' button in the experiment details, chances are high "
                     "the resource will not predict."),
  }
      .join(QLatin1Char('\n'));
}

namespace {

// True for null, empty text and a numeric zero. Text is judged before the number test, so the
// string "0" counts as present while the number 0 does not.
bool is_absent(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return true;
  if (v.typeId() == QMetaType::QString) return v.toString().isEmpty();
  bool is_number = false;
  const double d = v.toDouble(&is_number);
  return is_number && d == 0;
}

// Looser than is_absent: zero or empty text still counts as a version, so its alias is offered.
bool is_absent_version(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Writes whole floating-point values without a point or exponent, so 3.0 becomes "3".
// _get_version_str relies on this when it cuts a timestamp by digit position.
QString decimal_text(const QVariant& v) {
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
    const double d = v.toDouble();
    if (d == static_cast<double>(static_cast<qint64>(d))) return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', 17);
  }
  return v.toString();
}

}  // namespace

QString SearchModelsDialog::_get_version_str(const QVariant& version, const QVariant& version_timestamp) {
  if (is_absent(version)) return {};
  QString text = QStringLiteral(" ") + decimal_text(version) + QStringLiteral("  ");
  if (is_absent(version_timestamp)) return text;
  const QString digits = decimal_text(version_timestamp);
  bool ok = false;
  // The first ten digits are taken as seconds and the rest as their fraction: 1700000000123
  // becomes 1700000000.123, a moment in November 2023.
  const double seconds = (digits.left(10) + QStringLiteral(".") + digits.mid(10)).toDouble(&ok);
  if (!ok) {
    logger().error(QStringLiteral("Cannot convert to version string: the time %1 is no number").arg(digits));
    return text;
  }
  const QDateTime moment = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000.0));
  const QDateTime earliest(QDate(2015, 1, 1), QTime(0, 0));
  // A moment outside the range drops only the date; the version text is still returned. Month
  // names follow the system locale.
  if (moment.isValid() && moment >= earliest && moment <= QDateTime::currentDateTime())
    text += QLocale::system().toString(moment, QStringLiteral("(MMM dd yyyy HH:mm) "));
  return text;
}

// Leaves model_search_result_list alone; a successful search replaces it. OK stays hidden until a
// row matching a result is selected.
void SearchModelsDialog::_reset_dialog() {
  selected_model.reset();
  ui.results_tree->clear();
  if (QPushButton* ok = ui.buttonBox->button(QDialogButtonBox::Ok)) ok->hide();
  ui.v_to_use_label->hide();
  ui.v_to_use_combo->clear();
  ui.v_to_use_combo->hide();
}

void SearchModelsDialog::_on_search() {
  // A second job would share the running flag and the tree with the first, so the request is
  // turned down, not queued.
  if (search_models_thread_is_running) {
    alert_box.information(QStringLiteral("Still working on searching models. Please retry in a moment"));
    return;
  }
  _reset_dialog();
  new QTreeWidgetItem(ui.results_tree, QStringList{QStringLiteral("Searching models..")});
  ui.results_tree->resizeColumnToContents(0);
  const QString typed = ui.model_name_edit->text();
  // Encoding the UTF-8 bytes keeps names in any script intact, and Base64 is plain ASCII, so
  // fromLatin1 loses nothing. For example, "bert" becomes "YmVydA==".
  const QString filter = typed.isEmpty() ? QString() : QString::fromLatin1(typed.toUtf8().toBase64());
  QObject* owner = parent ? static_cast<QObject*>(parent.data()) : this;
  auto* job = new SearchModelsThread(owner, wsm, filter);
  // Set before the start, so that the callback that clears it cannot come first.
  search_models_thread_is_running = true;
  thread_manager.start_thread(job, [this](TVXThread* t) { _search_finished(t); });
}

void SearchModelsDialog::_search_finished(TVXThread* thread) {
  // Cleared ahead of the early returns below, otherwise a failed search would block later ones.
  search_models_thread_is_running = false;
  _reset_dialog();
  auto* job = qobject_cast<SearchModelsThread*>(thread);
  // A thread of another type gives a null job and is reported as a failure with a substitute
  // result.
  if (!job || !job->success()) {
    const OPResult result = job ? job->op_result : OPResult::fail(QStringLiteral("No search answer"));
    notifier().popup_result(false, result.msg, result.details, {}, QStringLiteral("Could not search model.."));
    return;
  }
  // A successful answer without results becomes an empty list, so the dereferences below always
  // have a value.
  model_search_result_list =
      job->model_search_results ? job->model_search_results->results : QList<ModelSearchResult>{};
  if (model_search_result_list->isEmpty()) {
    new QTreeWidgetItem(ui.results_tree, QStringList{QStringLiteral("No model found..  ")});
    ui.results_tree->resizeColumnToContents(0);
    return;
  }
  for (const ModelSearchResult& r : *model_search_result_list)
    new QTreeWidgetItem(ui.results_tree, QStringList{r.model_name + QStringLiteral("  "),
                                                     _get_version_str(r.latest_v, r.latest_v_timestamp),
                                                     _get_version_str(r.latest_staging_v, r.latest_staging_timestamp),
                                                     _get_version_str(r.latest_prod_v, r.latest_prod_timestamp)});
  ui.v_to_use_label->setText(QStringLiteral("Please select a model, or"));
  ui.v_to_use_label->show();
  for (int c = 0; c < ui.results_tree->columnCount(); ++c) ui.results_tree->resizeColumnToContents(c);
}

void SearchModelsDialog::_on_result_tree_changed() {
  const auto selected = ui.results_tree->selectedItems();
  // Clearing the selection changes nothing here: the last model and its aliases stay.
  if (selected.size() != 1) return;
  // Trimming removes the two padding spaces added to the name in _search_finished; without it the
  // comparison below would not match.
  selected_model = selected.first()->text(0).trimmed();
  ui.v_to_use_combo->clear();
  if (!model_search_result_list) return;
  const ModelSearchResult* found = nullptr;
  for (const ModelSearchResult& r : *model_search_result_list)
    if (r.model_name == *selected_model) {
      found = &r;
      break;
    }
  // The "Searching models.." and "No model found.." rows normally end here or at the check above,
  // so they do not reveal OK.
  if (!found) return;
  if (!is_absent_version(found->latest_prod_v)) ui.v_to_use_combo->addItem(QStringLiteral("production"));
  if (!is_absent_version(found->latest_staging_v)) ui.v_to_use_combo->addItem(QStringLiteral("staging"));
  if (!is_absent_version(found->latest_v)) {
    ui.v_to_use_combo->addItem(QStringLiteral("latest"));
    // "latest" is added last and preselected: with all three aliases the count is 3 and index 2 is
    // chosen. Without it the first alias added stays current.
    ui.v_to_use_combo->setCurrentIndex(ui.v_to_use_combo->count() - 1);
  }
  ui.v_to_use_label->setText(QStringLiteral("Version to use:"));
  ui.v_to_use_label->show();
  ui.v_to_use_combo->show();
  if (QPushButton* ok = ui.buttonBox->button(QDialogButtonBox::Ok)) ok->show();
}

// Accepts like OK does, so open_mlflow_ui is what tells the two apart; selected_model may still
// hold an earlier selection.
void SearchModelsDialog::_on_open_mlflow_ui_button() {
  open_mlflow_ui = true;
  accept();
}

void SearchModelsDialog::_on_open_mlflow_ui_help() {
  alert_box.information(ui.mlflow_help_button->toolTip(), {}, QStringLiteral("MLflow UI"));
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_search_models_dialog.cpp"
