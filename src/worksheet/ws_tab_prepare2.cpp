// Worksheet commands: missing values, join, quick and histogram filters, applied code.
#include <QInputDialog>
#include <QLineEdit>

#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "tavrixcore/api_base/conn_conf_factory.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/core_def/tvx_eng.h"
#include "tavrixcore/dataprep/filter_expr.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"
#include "worksheet/ws_tab_ui.h"

using namespace tavrixcore;

namespace {

// Sorts connection kinds into two groups, with in-memory data and local files as local. on_join
// uses it to make sure that both sides of a join lie in the same group.
bool is_local(TVXConn kind) { return kind == TVXConn::IN_MEMORY || kind == TVXConn::LOCAL_FILE; }

// The stored data source of a worksheet: its export destination, else the source of its first load.
QVariant stored_source(const Worksheet& ws) {
  // An export step decides the result on its own: if it has no connection parameter, the result is
  // an empty value and the load step is not consulted.
  if (const auto exported = ws.export_data_step()) return exported->step_params.value_or(StepParam::CONN_CONF, {});
  // Without an export, the first load step in list order wins and later ones are ignored. If there
  // is none, an invalid value is returned, which is_empty_source recognises.
  for (const Step& s : ws.step_list())
    if (s.step_type == StepType::LOAD) return s.step_params.value_or(StepParam::CONN_CONF, {});
  return {};
}

// A stored source may be a connection pointer, a text or a map, and each has its own way of being
// empty. A value of another type counts as a source.
bool is_empty_source(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return true;
  // The variant itself can be valid while the pointer inside it is null, so the pointer has to be
  // taken out and tested.
  if (v.metaType() == QMetaType::fromType<ConnConfPtr>()) return !v.value<ConnConfPtr>();
  if (v.typeId() == QMetaType::QString) return v.toString().trimmed().isEmpty();
  if (v.typeId() == QMetaType::QVariantMap) return v.toMap().isEmpty();
  return false;
}

}  // namespace

// ---- missing values

void WSTab::on_handle_missing() {
  if (!_ws_ready_check()) return;
  const QStringList column_list = get_selected_columns(false);
  // This default is what the branch without a selection uses. The empty column_list then goes into
  // the step unchanged and stands for all columns.
  QString technique = QStringLiteral("delete");
  std::optional<QString> custom_value;
  const QString title = QStringLiteral("Handle missing values");
  if (column_list.isEmpty()) {
    if (alert_box->question(QStringLiteral("No column selected. \n\nWould you like to handle missing values for all "
                                           "columns?"),
                            {}, QStringLiteral("Handle missing for all columns?"), {}, alert_box->Yes | alert_box->No,
                            alert_box->Yes) != alert_box->Yes)
      return;
    if (alert_box->question(QStringLiteral("Would you like to delete all rows that has missing values?"), {},
                            QStringLiteral("Delete missing?"), {}, alert_box->Yes | alert_box->No,
                            alert_box->Yes) != alert_box->Yes) {
      alert_box->information(QStringLiteral("Since no technique is selected missing values will not be handled.\n"
                                            "Please select individual columns and try again"),
                             {}, QStringLiteral("No method selected"));
      return;
    }
  } else {
    static const QStringList techniques{
        QStringLiteral("Delete rows with missing values"),
        QStringLiteral("Replace missing values with column average"),
        QStringLiteral("Replace missing values with column minimum"),
        QStringLiteral("Replace missing values with column maximum"),
        QStringLiteral("Replace missing values with a custom value"),
        QStringLiteral("Polynomial interpolation (needs to be sorted in natural order)")};
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(mainwnd(), title, QStringLiteral("Please select technique:"), techniques, 0, false, &ok);
    if (!ok) return;
    // From here on the code compares short technique names, not the labels shown. A label changed
    // in the list above must still be understood by missing_technique.
    technique = WSTabCore::missing_technique(chosen);
    if (technique == QLatin1String("custom")) {
      const QString value = QInputDialog::getText(
          mainwnd(), title, QStringLiteral("Please enter a custom value to replace missing values with:"),
          QLineEdit::Normal, QStringLiteral("0"), &ok);
      if (!ok) return;
      // Set only for the custom technique. For the others it stays without a value, which is
      // different from a custom value that is an empty text.
      custom_value = value;
    }
  }
  Step step = WSTabCore::handle_missing_step(technique, column_list, custom_value);
  // Polynomial interpolation is run on a node. When none is attached, the user is offered an
  // upload instead and the command ends without running the step, so it has to be started again
  // once the worksheet is on a node.
  if (technique == QLatin1String("polynomial")) {
    if (!CloudWorkerServices::get().verify_wn_is_active()) return;
    if (!core->node) {
      if (ask_for_uploading_file_to_cloud_node())
        start_cloud_worker_config_task(CloudWorkerConfigTask::UPLOAD_TO_CLOUD);
      return;
    }
    step.run_on_node = true;
  }
  _run_step(step);
}

// ---- quick and histogram filters

void WSTab::_quick_filter(const QString& op, const std::optional<QString>& col_name_to_use,
                          const QVariant& value_to_use) {
  std::optional<Step> step;
  if (col_name_to_use) {
    step = WSTabCore::quick_filter_step(*col_name_to_use, op, value_text(value_to_use));
  } else {
    const auto [column_name, cell_value] = _get_selected_cell_info();
    if (!column_name) return;
    const auto df = wsm()->ws() ? wsm()->ws()->df() : nullptr;
    const int c = df ? df->columns().indexOf(*column_name) : -1;
    if (c < 0) return;
    step = WSTabCore::quick_filter_step(*column_name, op, FilterExpr::value_literal(cell_value, df->dtype_name(c)));
  }
  // The clicked cell is cleared only after it has been read into the step. This applies to both
  // ways of calling.
  table_cell_click_row_index = -1;
  table_cell_click_column_index = -1;
  _run_step(*step);
}

void WSTab::_on_filter_hist_low() {
  // The operator and the edge value are stored as a pair in the ui object, which may not exist
  // yet; the action then does nothing.
  if (ui) _filter_hist(ui->mini_hist_filter_action_low_op, ui->mini_hist_filter_action_low_edge);
}

void WSTab::_on_filter_hist_high() {
  if (ui) _filter_hist(ui->mini_hist_filter_action_high_op, ui->mini_hist_filter_action_high_edge);
}

void WSTab::_filter_hist(const QString& op, const QVariant& value) {
  const QString col_name = core->last_hist_col_name;
  // An empty column name means there is no histogram to filter by, and without an operator no
  // condition can be formed.
  if (col_name.isEmpty() || op.isEmpty()) return;
  const auto df = wsm()->ws() ? wsm()->ws()->df() : nullptr;
  const int c = df ? df->columns().indexOf(col_name) : -1;
  // Boolean columns need their own conversion of the histogram value. A column that is no longer
  // in the frame is treated as not boolean here.
  const bool boolean_column = c >= 0 && df->dtype_name(c) == QLatin1String("bool");
  const auto text = WSTabCore::hist_filter_value_text(value, boolean_column);
  if (!text) {
    notifier().popup_error(
        QStringLiteral("The histogram value \"%1\" is not a number; no filter was added.").arg(value.toString()), {},
        {}, {}, true);
    return;
  }
  // The column name is passed along, so _quick_filter uses this text as it is and does not look at
  // the clicked cell.
  _quick_filter(op, col_name, *text);
}

// ---- applied code

void WSTab::apply_custom_code(const QString& custom_code, bool is_sql, const QString& sql_table_name,
                              bool run_on_node) {
  _run_step(WSTabCore::custom_code_step(custom_code, is_sql, sql_table_name, run_on_node));
}

// ---- join

void WSTab::on_join() {
  if (!_ws_ready_check()) return;
  const auto user_error = [](const QString& msg) { notifier().popup_error(msg, {}, {}, {}, true); };
  const auto yes = [this](const QString& title, const QString& msg) {
    return alert_box->question(msg, {}, title, {}, alert_box->Yes | alert_box->No, alert_box->No) == alert_box->Yes;
  };
  const QList<WorksheetManagerPtr> wsm_list = session_state().get_active_wsm_list();
  // One active worksheet is not enough, since a join needs a left and a right side.
  if (wsm_list.size() <= 1) {
    user_error(QStringLiteral("Please open another worksheet to join with."));
    return;
  }
  const QStringList selected = get_selected_columns(false);
  const std::optional<QString> preselected = selected.isEmpty() ? std::nullopt : std::optional(selected.first());
  const std::optional<JoinChoice> choice = WSDataOpDialogs::get().join(mainwnd(), tab_name(), wsm_list, preselected);
  if (!choice) return;

  const QString technique = WSTabCore::join_technique(choice->style_text);
  // The engine questions are only for a worksheet with a Cloud Worker's engine.
  const bool has_eng = core->node_eng_conf != nullptr;
  // Without an engine configuration the type is AUTO, but the questions below also test has_eng,
  // so they are not asked in that case.
  const TVXEng eng_type = has_eng ? core->node_eng_conf->eng_type : TVXEng::AUTO;
  const bool cross = technique == QLatin1String("cross");
  if (technique == QLatin1String("right") && has_eng &&
      (eng_type == TVXEng::RAPIDS || eng_type == TVXEng::RAPIDS_DASK) &&
      !yes(
          QStringLiteral("Right Join?"),
          to_string(eng_type) + QStringLiteral(" might not execute right join..\n\nWould you like to try it anyways?")))
    return;
  QString left_key = choice->left_key.value_or(QString());
  // Both keys are required except for a cross join, which pairs each left row with each right row
  // and matches on nothing.
  if (left_key.isEmpty() && !cross) {
    user_error(QStringLiteral("Please select left worksheet column to join on"));
    return;
  }
  QString right_key = choice->right_key.value_or(QString());
  if (right_key.isEmpty() && !cross) {
    user_error(QStringLiteral("Please select right worksheet column to join on"));
    return;
  }
  const QString suffix = choice->suffix.isEmpty() ? QStringLiteral("_right") : choice->suffix;
  if (cross) {
    // PANDAS and AUTO go straight to the size warning; other engines get this extra question
    // first. A cross join can therefore ask twice, and No to either question stops it.
    if (has_eng && eng_type != TVXEng::PANDAS && eng_type != TVXEng::AUTO &&
        !yes(QStringLiteral("Cross Join?"),
             to_string(eng_type) +
                 QStringLiteral(" engine might not execute Cross (Cartesian) join\n\nWould you like to "
                                "try it anyways?")))
      return;
    // Keys picked in the dialog before switching to a cross join are dropped, so the step does not
    // carry columns that play no part. As for size, 10,000 left rows and 5,000 right rows give 50
    // million rows.
    left_key.clear();
    right_key.clear();
    if (!yes(QStringLiteral("Cross Join?"),
             QStringLiteral("Cross (Cartesian) join is rarely used and will result in:\n( left rows count x right row "
                            "count )\nnumber of rows, and quite often it will be too big to fit in memory.\n\nWould "
                            "you like to continue with cross join operation?")))
      return;
  }

  QString right_name, right_uuid;
  std::shared_ptr<const DataFrame> right_df;
  ConnConfPtr right_conf;
  for (const WorksheetManagerPtr& m : wsm_list) {
    // The right worksheet is found by its tab name. Entries without a manager or a loaded
    // worksheet are passed over, and so are those without a usable source.
    if (!m || !choice->right_ws || m->tab_name() != *choice->right_ws) continue;
    const auto ws = m->ws();
    if (!ws) continue;
    right_name = m->tab_name();
    right_uuid = ws->ws_uuid();
    right_df = ws->df();
    const QVariant stored = stored_source(*ws);
    if (is_empty_source(stored)) continue;
    // The join gets its own clone of the configuration instead of sharing the object that
    // create_or_get returned. A set right_conf is also the sign that the search succeeded.
    right_conf = ConnConfFactory::create_or_get(stored)->clone();
    break;
  }
  if (!right_conf) {
    user_error(choice->right_ws ? *choice->right_ws + QStringLiteral(" has no data source to join from.")
                                : QStringLiteral("Please select the right worksheet to join with."));
    return;
  }
  // A left worksheet without a connection configuration counts as not local, so joining it with
  // local data is refused below. Two local sides or two remote sides pass; either mixture is
  // turned away with its own message.
  const bool left_local = core->conn_conf && is_local(core->conn_conf->conn_type);
  const bool right_local = is_local(right_conf->conn_type);
  if (!left_local && right_local) {
    user_error(QStringLiteral(
        "Since Left worksheet is loaded using a Cloud Worker, Right worksheet also needs to be read using Cloud "
        "Worker.\n\nPlease consider temporarily uploading the file to a Cloud Worker location. Such as: Node file, "
        "S3 etc."));
    return;
  }
  if (left_local && !right_local) {
    user_error(QStringLiteral(
        "Since Right worksheet is loaded using a Cloud Worker, left worksheet also needs to be read using Cloud "
        "Worker.\n\nPlease consider temporarily uploading it to a Cloud Worker location. Such as: Node file, S3 "
        "etc."));
    return;
  }
  // Local right data joins as it stands now, after its steps; the step keeps that frame for every replay.
  if (right_local) {
    // Local data is joined from the frame in memory, so a known source is not enough: the
    // worksheet must also have its frame loaded.
    if (!right_df) {
      user_error(right_name + QStringLiteral(" has no data source to join from."));
      return;
    }
    // Replaces the file or memory source found above. The worksheet id already stored in the
    // configuration is kept, and the worksheet's own id fills in only when that one is empty.
    right_conf =
        std::make_shared<InMemoryConnConf>(right_conf->ws_uuid.isEmpty() ? right_uuid : right_conf->ws_uuid, right_df);
  }
  Step step(StepType::JOIN, StepParams{{StepParam::CONN_CONF, QVariant::fromValue(right_conf)},
                                       {StepParam::RIGHT_WS_UUID, right_uuid},
                                       {StepParam::RIGHT_WS_NAME, right_name},
                                       {StepParam::LEFT_KEY_COLUMN_NAME, left_key},
                                       {StepParam::RIGHT_KEY_COLUMN_NAME, right_key},
                                       {StepParam::JOIN_TECHNIQUE, technique},
                                       {StepParam::JOIN_SUFFIX_FOR_OVERLAP, suffix},
                                       {StepParam::JOIN_SUMMARY_COLUMN, choice->add_summary}});
  // Added only when an engine is configured, so a join without one has no such entry instead of
  // one with a null pointer.
  if (core->node_eng_conf) step.step_params.insert(StepParam::NODE_ENG_CONF, QVariant::fromValue(core->node_eng_conf));
  const QString left_name = wsm()->tab_name();
  _run_step(step, false,
            QStringLiteral("Join ") + left_name + QStringLiteral(" with ") + right_name + QStringLiteral(" finished."));
  notifier().show_status_bar(QStringLiteral("Starting join ") + left_name + QStringLiteral(" with ") + right_name);
}
