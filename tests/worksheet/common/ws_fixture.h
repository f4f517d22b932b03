#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

#include "tavrixcore/steps/step.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// Fixture shared by the worksheet tests: a small people.csv and the steps and reads run over it.
namespace ws_fixture {

// Writes "people.csv" (name,age: bob 31, ann 25, cid 40) into `dir`; returns its path.
inline QString write_people_csv(const QString& dir) {
  const QString csv = dir + "/people.csv";
  QFile f(csv);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(csv));
  f.write("name,age\nbob,31\nann,25\ncid,40\n");
  return csv;
}

inline tavrixcore::Step sort_step(const QString& col, bool ascending = true) {
  using namespace tavrixcore;
  return Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, QStringList{col}},
                                         {StepParam::ASCENDING_LIST, QVariantList{ascending}}});
}

// A Python code step (RUN_CODE) or a query step (RUN_SQL, over the table "t") running `code`.
inline tavrixcore::Step code_step(tavrixcore::StepType type, const QString& code) {
  using namespace tavrixcore;
  StepParams params{{StepParam::CODE_BLOCK, QString::fromLatin1(code.toUtf8().toBase64())},
                    {StepParam::CODE_BLOCK_IS_ENCODED, true}};
  if (type == StepType::RUN_SQL) params.insert(StepParam::TABLE_NAME, QStringLiteral("t"));
  return Step(type, params);
}

// The texts of column `name`, top to bottom.
inline QStringList column(const std::shared_ptr<const tavrixcore::DataFrame>& f, const QString& name) {
  QStringList out;
  const int c = f->column_index(name);
  for (qint64 r = 0; r < f->row_count(); ++r) out << f->value_text(r, c);
  return out;
}

inline QStringList column(const tavrixcore::WorksheetManagerPtr& wsm, const QString& name) {
  return column(wsm->ws()->df(), name);
}

}  // namespace ws_fixture
