// The recorded steps of a worksheet: their list as the worker or the user changes it, the columns of each one's
// result and the file it read, and the trust of code that came from outside.
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/step_shapes.h"
#include "tavrixcore/wsm/worksheet_manager.h"

namespace tavrixcore {

void WorksheetManager::update_steps(const QList<Step>& new_step_list) { update_steps(new_step_list, {}); }

void WorksheetManager::update_steps(const QList<Step>& new_step_list, const QList<engine::lang::StepColumns>& columns,
                                    const QList<engine::StepRead>& reads) {
  auto w = ws();
  if (w) w->set_step_list(new_step_list, columns, reads);
}

void WorksheetManager::update_steps_with_columns(const QList<Step>& new_step_list,
                                                 const QList<QJsonObject>& step_columns) {
  QList<engine::lang::StepColumns> columns;
  QList<engine::StepRead> reads;
  try {
    columns = engine::step_columns_from_json(step_columns);
  } catch (const InvalidInputError&) {
  }
  try {
    reads = engine::step_reads_from_json(step_columns);
  } catch (const InvalidInputError&) {
  }
  if (columns.size() != new_step_list.size()) columns.clear();
  if (reads.size() != new_step_list.size()) reads.clear();
  update_steps(new_step_list, columns, reads);
}

std::optional<QList<QJsonObject>> WorksheetManager::step_columns_json() const {
  auto w = ws();
  if (!w) return std::nullopt;
  const QList<engine::lang::StepColumns> columns = w->step_columns();
  if (columns.isEmpty()) return std::nullopt;
  for (const auto& c : columns)
    if (!c) return std::nullopt;
  return engine::step_columns_to_json(columns, w->step_reads());
}

QList<Step> WorksheetManager::untrusted_code_steps() const {
  QList<Step> out;
  auto w = ws();
  if (!w) return out;
  for (const auto& s : w->step_list())
    if (s.carries_code() && !s.trusted) out << s;
  return out;
}

void WorksheetManager::trust_code_steps() {
  auto w = ws();
  if (!w) return;
  if (core_conf_glbl().security__code_from_files.get() == QLatin1String("never")) return;
  QList<Step> steps = w->step_list();
  trust_code_steps(steps);
  w->set_step_list(steps, w->step_columns(), w->step_reads());
}

void WorksheetManager::trust_code_steps(QList<Step>& steps) {
  for (auto& s : steps) s.trusted = true;
}

}  // namespace tavrixcore
