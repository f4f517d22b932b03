#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/step.h"

// Small frames, steps and process checks shared by the Python bridge tests.
namespace python_fixtures {

using tavrixcore::DataFrame;
using tavrixcore::DataFramePtr;
using tavrixcore::RowIndex;
using tavrixcore::Step;

// One column of every dtype; with_nulls puts a null in the second row of each.
DataFramePtr typed_frame(bool with_nulls, RowIndex index = RowIndex::range(3));
RowIndex int_index(QList<qint64> labels);
RowIndex text_index(QStringList labels);
// "" when the frames are equal in names, types, zones, nulls, values and labels; else the first difference.
QString difference(const DataFrame& a, const DataFrame& b);
// The same for the stored form: types, zones, date flags, validity and the bytes of every value and label (NaN
// and null apart, -0.0 and 0.0 apart).
QString storage_difference(const DataFrame& a, const DataFrame& b);
QString b64(const QString& code);
Step code_step(const QString& code);   // RUN_CODE with the code Base64-encoded
DataFramePtr small_frame();            // a: 1..3, s: "t0".."t2"
bool process_gone(qint64 pid);         // no such process, or a zombie
qint64 read_pid(const QString& path);  // 0 when the file is missing
// Code whose function starts a child process, records its pid in pid_file and then sleeps.
QString sleeper_code(const QString& pid_file);
QByteArray json(const QJsonValue& v);
// A worksheet file as another installation writes it (no signature of this one), with the CSV it loads next to
// it and one RUN_CODE step (or the step given); returns its path.
QString write_foreign_worksheet(const QString& dir, const QString& name, const QString& code);
QString write_foreign_worksheet(const QString& dir, const QString& name, const Step& step);

}  // namespace python_fixtures
