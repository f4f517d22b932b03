#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

#include "tavrixcore/engine/file_read.h"
#include "tavrixcore/engine/lang/column_meta.h"
#include "tavrixcore/engine/load_record.h"
#include "tavrixcore/steps/step.h"

namespace tavrixcore::engine {

// The columns around one step of a worksheet, as the engine gives them when the steps run again.
struct StepShape {
  lang::ColumnMetaList in, out;
  lang::ColumnMetaList right;  // a join's right data as read
  QString right_path;          // its real path
  // The formats the file the step read was read with (a load's source, a join's right file); none where not
  // known.
  std::optional<TimeFormats> formats;
  // What the reader decided for that file when it is delimited; none where not known.
  std::optional<LoadRecord> record;
};

// Runs the steps again on the engine (the load read from its file) for the columns around each step; `real_path`
// gives the file of a CONN_CONF value ("" when it is not a file). Throws Error naming the step that fails.
QList<StepShape> replay_step_shapes(const QList<Step>& steps,
                                    const std::function<QString(const QVariant& conn_conf)>& real_path);

// The same shapes from the columns the worksheet stored for each step's result (`columns`, one per step, the
// load first), with no replay: a step's `in` is the step before's `out`. The files the steps read (`reads`, as
// long or shorter) give the load's formats and a join's right data; a join whose read is not known reads its
// file as a replay does. None when a step's columns are not known, the lists differ in length or the load is
// not a file; the caller replays then.
std::optional<QList<StepShape>> stored_step_shapes(const QList<Step>& steps, const QList<lang::StepColumns>& columns,
                                                   const QList<StepRead>& reads,
                                                   const std::function<QString(const QVariant& conn_conf)>& real_path);

// Stored step columns on the wire: one object per step, {"columns": [[name, type], ...]}, {} where not known;
// with the step's read (`reads`, as long or shorter) as "read": {"columns": ... (left out when the step's own),
// "date_format": ..., "timestamp_format": ...}. A peer that knows no reads passes the key by.
QList<QJsonObject> step_columns_to_json(const QList<lang::StepColumns>& columns, const QList<StepRead>& reads = {});
// Throws InvalidInputError for a malformed list.
QList<lang::StepColumns> step_columns_from_json(const QList<QJsonObject>& list);
// The reads of such a list, one per object; none where an object has no read. Throws InvalidInputError for a
// malformed one.
QList<StepRead> step_reads_from_json(const QList<QJsonObject>& list);

// What the engine's reader decides for the delimited file at `path`: the record of the worksheet's read while its
// table lives and the file has not changed, else of a read now; none where the file is not delimited or cannot be
// read.
std::optional<LoadRecord> delimited_read_record(const QString& path);

// The date and time formats the engine's sniffer finds in a delimited file (DuckDB's strptime codes); empty
// where it finds none, the file is not delimited or cannot be read.
TimeFormats sniffed_time_formats(const QString& path);

}  // namespace tavrixcore::engine
