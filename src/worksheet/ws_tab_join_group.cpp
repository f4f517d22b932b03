// Join and group by: the group-by dialog (on the Cloud Worker for more rows than shown) and the join of two
// worksheets.

#include <functional>

#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "tavrixcore/api_base/conn_conf_factory.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/core_def/tvx_eng.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/step_builders.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

namespace {

// Builds the group-by and join steps from what the user picks in a dialog and hands them to
// run_step. Both handlers leave without a step when the worksheet isn't ready, the dialog is
// cancelled or the choice is refused. on_join first settles the engine and cross join questions,
// then looks up the right worksheet and its stored source, and finally requires both sides to be
// local or both to be remote. Only in-memory data and local files count as local here.
bool is_local(TVXConn kind) { return kind == TVXConn::IN_MEMORY || kind == TVXConn::LOCAL_FILE; }

// The stored data source of a worksheet: its export destination, else the source of its first load.
QVariant stored_source(const Worksheet& ws) {
  // An export step decides alone: if it holds no connection, the result is an invalid QVariant and
  // the load step isn't consulted.
  if (const auto exported = ws.export_data_step()) return exported->step_params.value_or(StepParam::CONN_CONF, {});
  for (const Step& s : ws.step_list())
    if (s.step_type == StepType::LOAD) return s.step_params.value_or(StepParam::CONN_CONF, {});
  return {};
}

// A stored source may be a connection pointer, a text or a map, and each has its own empty form; a
// text of blanks is empty too. A valid value of another type counts as a source.
bool is_empty_source(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return true;
  if (v.metaType() == QMetaType::fromType<ConnConfPtr>()) return !v.value<ConnConfPtr>();
  if (v.typeId() == QMetaType::QString) return v.toString().trimmed().isEmpty();
  if (v.typeId() == QMetaType::QVariantMap) return v.toMap().isEmpty();
  return false;
}

// The right worksheet of a join: its name, identifier, data and a copy of its stored source (none when the
// worksheet is not open or holds no source).
struct JoinRightSide {
  QString name;
  QString uuid;
  std::shared_ptr<const DataFrame> df;
  // on_join tests this pointer to learn whether a usable right side was found; the other fields
  // can be filled while it is null.
  ConnConfPtr conf;
};

JoinRightSide join_right_side(const QList<WorksheetManagerPtr>& wsm_list, const std::optional<QString>& right_ws) {
  JoinRightSide right;
  for (const WorksheetManagerPtr& m : wsm_list) {
    if (!m || !right_ws || m->tab_name() != *right_ws) continue;
    const auto ws = m->ws();
    if (!ws) continue;
    right.name = m->tab_name();
    right.uuid = ws->ws_uuid();
    right.df = ws->df();
    const QVariant stored = stored_source(*ws);
    // A match without a source leaves its name and data in the result, but the search goes on, so
    // a later worksheet with the same tab name can still supply all the fields.
    if (is_empty_source(stored)) continue;
    // The clone keeps the join's configuration separate from the one the right worksheet holds.
    right.conf = ConnConfFactory::create_or_get(stored)->clone();
    break;
  }
  return right;
}

// Both worksheets are read where the join runs: locally or both through a Cloud Worker.
std::optional<QString> join_location_error(bool left_local, bool right_local) {
  if (!left_local && right_local)
    return QStringLiteral(
        "Since Left worksheet is loaded using a Cloud Worker, Right worksheet also needs to be read using Cloud "
        "Worker.\n\nPlease consider temporarily uploading the file to a Cloud Worker location. Such as: Node file, "
        "S3 etc.");
  if (left_local && !right_local)
    return QStringLiteral(
        "Since Right worksheet is loaded using a Cloud Worker, left worksheet also needs to be read using Cloud "
        "Worker.\n\nPlease consider temporarily uploading it to a Cloud Worker location. Such as: Node file, S3 "
        "etc.");
  return std::nullopt;
}

// The engine questions, only for a worksheet with a Cloud Worker's engine: true to go on with the join.
bool engine_allows_join(const QString& technique, const EngConfPtr& eng_conf,
                        const std::function<bool(const QString&, const QString&)>& yes) {
  // Without an engine configuration nothing is asked. Otherwise a right join asks on the two
  // RAPIDS engines, and a cross join on every engine but PANDAS and AUTO: right on PANDAS passes
  // silently, cross on RAPIDS asks.
  if (!eng_conf) return true;
  const TVXEng eng_type = eng_conf->eng_type;
  if (technique == QLatin1String("right") && (eng_type == TVXEng::RAPIDS || eng_type == TVXEng::RAPIDS_DASK))
    return yes(
        QStringLiteral("Right Join?"),
        to_string(eng_type) + QStringLiteral(" might not execute right join..\n\nWould you like to try it anyways?"));
  if (technique == QLatin1String("cross") && eng_type != TVXEng::PANDAS && eng_type != TVXEng::AUTO)
    return yes(
        QStringLiteral("Cross Join?"),
        to_string(eng_type) + QStringLiteral(" engine might not execute Cross (Cartesian) join\n\nWould you like to "
                                             "try it anyways?"));
  return true;
}

}  // namespace

void WSTab::on_group_by() {
  if (!ws_ready_check()) return;
  const auto df = wsm()->ws() ? wsm()->ws()->df() : nullptr;
  if (!df) return;
  const QStringList all_col_list = df->columns();
  const auto output = WSDataOpDialogs::get().group_by(mainwnd(), all_col_list, ws_steps::numeric_columns(*df));
  if (!output) return;
  const auto& [group_by_col_list, agg_list] = *output;
  // The choice is checked before a step is built from it, so a refused group-by leaves the
  // worksheet as it was.
  if (const auto why = group_by_refusal(*output)) {
    alert_box->error(*why, {}, {}, std::nullopt, false, true);
    return;
  }
  Step step = ws_steps::group_by_step(group_by_col_list, agg_list);
  // The step goes to the Cloud Worker only if there is a node and the sampling settings call for
  // it; otherwise run_on_node keeps the value the step was built with.
  if (ws_steps::group_by_on_node(core->node() != nullptr, sampling_settings())) {
    notifier().show_status_bar(ws_steps::GROUP_BY_ON_NODE_MSG);
    step.run_on_node = true;
  }
  run_step(step);
}

void WSTab::on_join() {
  if (!ws_ready_check()) return;
  const auto user_error = [](const QString& msg) { notifier().popup_error(msg, {}, {}, {}, true); };
  const auto yes = [this](const QString& title, const QString& msg) {
    // No is the default button, and only an explicit Yes goes on.
    return alert_box->question(msg, {}, title, {}, alert_box->Yes | alert_box->No, alert_box->No) == alert_box->Yes;
  };
  const QList<WorksheetManagerPtr> wsm_list = session_state().get_active_wsm_list();
  // The list counts this worksheet too, so a single entry leaves nothing to join with.
  if (wsm_list.size() <= 1) {
    user_error(QStringLiteral("Please open another worksheet to join with."));
    return;
  }
  const QStringList selected = get_selected_columns(false);
  // The first selected column is offered as the key; having none selected is not an error here.
  const std::optional<QString> preselected = selected.isEmpty() ? std::nullopt : std::optional(selected.first());
  const std::optional<JoinChoice> choice = WSDataOpDialogs::get().join(mainwnd(), tab_name(), wsm_list, preselected);
  if (!choice) return;

  const QString technique = ws_steps::join_technique(choice->style_text);
  const bool cross = technique == QLatin1String("cross");
  if (!engine_allows_join(technique, core->node_eng_conf(), yes)) return;
  QString left_key = choice->left_key.value_or(QString());
  QString right_key = choice->right_key.value_or(QString());
  // A missing right worksheet is let through at this point, because the right_conf test further
  // down reports it with the same message.
  if (const auto why = choice->refusal(); why && *why != JoinChoice::NO_RIGHT_WS_MSG) {
    user_error(*why);
    return;
  }
  const QString suffix = choice->suffix.isEmpty() ? QStringLiteral("_right") : choice->suffix;
  // A cross join pairs every left row with every right row and so needs no keys: 1,000 by 2,000
  // rows give 2,000,000. Hence the second question, asked whatever the engine.
  if (cross) {
    left_key.clear();
    right_key.clear();
    if (!yes(QStringLiteral("Cross Join?"),
             QStringLiteral("Cross (Cartesian) join is rarely used and will result in:\n( left rows count x right row "
                            "count )\nnumber of rows, and quite often it will be too big to fit in memory.\n\nWould "
                            "you like to continue with cross join operation?")))
      return;
  }

  auto [right_name, right_uuid, right_df, right_conf] = join_right_side(wsm_list, choice->right_ws);
  if (!right_conf) {
    user_error(choice->right_ws ? *choice->right_ws + QStringLiteral(" has no data source to join from.")
                                : JoinChoice::NO_RIGHT_WS_MSG);
    return;
  }
  // A left worksheet without a connection configuration counts as not local, so it can't be joined
  // with local right data.
  const bool left_local = core->conn_conf() && is_local(core->conn_conf()->conn_type);
  const bool right_local = is_local(right_conf->conn_type);
  if (const std::optional<QString> msg = join_location_error(left_local, right_local)) {
    user_error(*msg);
    return;
  }
  // Local right data joins as it stands now, after its steps; the step keeps that frame for every replay.
  if (right_local) {
    if (!right_df) {
      user_error(right_name + QStringLiteral(" has no data source to join from."));
      return;
    }
    // From here on a local file is represented by its frame in memory. The identifier of its
    // source is kept if there is one; otherwise the worksheet's own takes its place. The location
    // check above has to run first, since it reads the type of the stored source.
    right_conf =
        std::make_shared<InMemoryConnConf>(right_conf->ws_uuid.isEmpty() ? right_uuid : right_conf->ws_uuid, right_df);
  }
  const Step step = ws_steps::join_step(right_conf, right_uuid, right_name, left_key, right_key, technique, suffix,
                                        choice->add_summary, core->node_eng_conf());
  const QString left_name = wsm()->tab_name();
  run_step(step, false,
           QStringLiteral("Join ") + left_name + QStringLiteral(" with ") + right_name + QStringLiteral(" finished."));
  notifier().show_status_bar(QStringLiteral("Starting join ") + left_name + QStringLiteral(" with ") + right_name);
}
