#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

#include "tavrixcore/engine/lang/column_meta.h"
#include "tavrixcore/steps/step.h"

namespace tavrixcore::engine {

// The columns around one step of a worksheet, as the engine gives them when the steps run again.
struct StepShape {
  lang::ColumnMetaList in, out;
  lang::ColumnMetaList right;  // a join's right data as read
  QString right_path;          // its real path
};

// Runs the steps again on the engine (the load read from its file) for the columns around each step; `real_path`
// gives the file of a CONN_CONF value ("" when it is not a file). Throws Error naming the step that fails.
QList<StepShape> replay_step_shapes(const QList<Step>& steps,
                                    const std::function<QString(const QVariant& conn_conf)>& real_path);

// The same shapes from the columns the worksheet stored for each step's result (`columns`, one per step, the
// load first), with no replay: a step's `in` is the step before's `out`, and a join's right data is read from
// its file as a replay reads it. None when a step's columns are not known, the lists differ in length or the
// load is not a file; the caller replays then.
std::optional<QList<StepShape>> stored_step_shapes(const QList<Step>& steps, const QList<lang::StepColumns>& columns,
                                                   const std::function<QString(const QVariant& conn_conf)>& real_path);

// Stored step columns on the wire: one object per step, {"columns": [[name, type], ...]}, {} where not known.
QList<QJsonObject> step_columns_to_json(const QList<lang::StepColumns>& columns);
// Throws InvalidInputError for a malformed list.
QList<lang::StepColumns> step_columns_from_json(const QList<QJsonObject>& list);

// The date and time formats the engine's sniffer finds in a delimited file (DuckDB's strptime codes); empty
// where it finds none, the file is not delimited or cannot be read.
struct TimeFormats {
  QString date, timestamp;
};
TimeFormats sniffed_time_formats(const QString& path);

}  // namespace tavrixcore::engine
