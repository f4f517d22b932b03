/*
 * Turns the JSON description of a linear model into a workbook whose score and prediction cells
 * are live formulas over the input cells of the same row. WorkerXlModel::write reads the
 * description, lays out the columns (inputs, then scores for a classification, then the
 * prediction) and fills one row per example. Each Term yields both a formula and a number, and
 * linear_scores adds them up side by side, so a cell carries its formula and the value to show for
 * it. The two computations have to stay in step: a change to one needs the same change in the
 * other.
 */
#include "worker_xl_model.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/xl_prep/xlsx_export.h"
#include "tavrixcore/frame/timestamp.h"

using namespace tavrixcore;

namespace tavrixworker {

namespace {

// Seventeen significant digits let a double survive the trip through text unchanged, so the
// formulas use the same coefficients as the computed values.
QString num(double d) { return QString::number(d, 'g', 17); }

// A quote inside a formula string is written twice: 5" pipe becomes "5"" pipe".
QString text_literal(const QString& s) {
  QString q = s;
  q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

// The class as formula text; class_value gives the same class as a cell value, and the two must
// agree on type for a prediction to look the same once recalculated.
QString class_literal(const QJsonValue& v) {
  if (v.isBool()) return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
  if (v.isDouble()) return num(v.toDouble());
  return text_literal(v.toString());
}

QVariant class_value(const QJsonValue& v) {
  if (v.isBool()) return v.toBool();
  if (v.isDouble()) return v.toDouble();
  return v.toString();
}

// An input column; col is zero-based and serves both as the sheet column and as the position in a
// JSON row.
struct Input {
  QString name, kind;
  int col = 0;
};

// One transformed feature: its formula over the row's cells and its value for a row.
struct Term {
  // The kind selects the fields used: "num" reads median, mean and scale, "eq" reads value, and
  // anything else is treated as a "none of these" test on values.
  QJsonObject def;
  QString formula(const QHash<QString, Input>& inputs, int row) const {
    const QString feature = def.value("feature").toString();
    const QString kind = def.value("kind").toString();
    if (kind == QLatin1String("num")) {
      QString x;
      // The last "__" splits a date part from its column, so a__b__year means the year of a__b. A
      // column bearing the full name is tried first and wins over the split.
      const int cut = feature.lastIndexOf(QStringLiteral("__"));
      if (inputs.contains(feature)) {
        const Input& in = inputs[feature];
        const QString cell = WorkerXlModel::column_letters(in.col) + QString::number(row);
        x = in.kind == QLatin1String("bool") ? QStringLiteral("IF(%1,1,0)").arg(cell) : cell;
        x = QStringLiteral("IF(ISBLANK(%1),%2,%3)").arg(cell, num(def.value("median").toDouble()), x);
      } else if (cut > 0 && inputs.contains(feature.left(cut))) {
        const QString cell = WorkerXlModel::column_letters(inputs[feature.left(cut)].col) + QString::number(row);
        const QString part = feature.mid(cut + 2);
        // WEEKDAY(x,2) counts Monday as 1, so subtracting 1 gives Monday 0 and Sunday 6, as
        // dayOfWeek() - 1 does in value(). A suffix that is none of the four named is taken as the
        // hour.
        const QString f = part == QLatin1String("year")      ? QStringLiteral("YEAR(%1)")
                          : part == QLatin1String("month")   ? QStringLiteral("MONTH(%1)")
                          : part == QLatin1String("day")     ? QStringLiteral("DAY(%1)")
                          : part == QLatin1String("weekday") ? QStringLiteral("(WEEKDAY(%1,2)-1)")
                                                             : QStringLiteral("HOUR(%1)");
        x = QStringLiteral("IF(ISBLANK(%1),%2,%3)").arg(cell, num(def.value("median").toDouble()), f.arg(cell));
      } else {
        throw Error(QStringLiteral("The spreadsheet model has no column for the feature %1").arg(feature));
      }
      // The outer brackets make the coefficient put in front multiply the whole term: a cell of 30
      // with mean 20 and scale 5 gives 2.
      return QStringLiteral("((%1-%2)/%3)")
          .arg(x, num(def.value("mean").toDouble()), num(def.value("scale").toDouble()));
    }
    const Input& in = inputs[feature];
    const QString cell = WorkerXlModel::column_letters(in.col) + QString::number(row);
    const QString x = QStringLiteral("IF(ISBLANK(%1),\"missing\",%1)").arg(cell);
    if (kind == QLatin1String("eq"))
      return QStringLiteral("IF(%1=%2,1,0)").arg(x, text_literal(def.value("value").toString()));
    QStringList conds;
    for (const QJsonValue& v : def.value("values").toArray())
      conds << QStringLiteral("%1<>%2").arg(x, text_literal(v.toString()));
    // With values a and b the term is 1 only when the cell is neither. An empty list excludes
    // nothing, hence the constant 1, as AND() without arguments is not a valid formula.
    return conds.isEmpty() ? QStringLiteral("1") : QStringLiteral("IF(AND(%1),1,0)").arg(conds.join(QLatin1Char(',')));
  }

  // Expects formula() to have run first for the same term, since that is where a numeric feature
  // without a column is refused.
  double value(const QHash<QString, Input>& inputs, const QJsonArray& row) const {
    const QString feature = def.value("feature").toString();
    const QString kind = def.value("kind").toString();
    if (kind == QLatin1String("num")) {
      // The median stays in place when the cell is null, matching the ISBLANK branch of the
      // formula.
      double x = def.value("median").toDouble();
      const int cut = feature.lastIndexOf(QStringLiteral("__"));
      if (inputs.contains(feature)) {
        const QJsonValue v = row.at(inputs[feature].col);
        if (v.isBool())
          x = v.toBool() ? 1 : 0;
        else if (v.isDouble())
          x = v.toDouble();
      } else {
        const QJsonValue v = row.at(inputs[feature.left(cut)].col);
        if (v.isObject()) {
          const QDateTime d = QDateTime::fromString(v.toObject().value("datetime").toString(), Qt::ISODate);
          const QString part = feature.mid(cut + 2);
          x = part == QLatin1String("year")      ? d.date().year()
              : part == QLatin1String("month")   ? d.date().month()
              : part == QLatin1String("day")     ? d.date().day()
              : part == QLatin1String("weekday") ? d.date().dayOfWeek() - 1
                                                 : d.time().hour();
        }
      }
      return (x - def.value("mean").toDouble()) / def.value("scale").toDouble();
    }
    const QJsonValue v = row.at(inputs[feature].col);
    const QString s = v.isNull() ? QStringLiteral("missing") : v.toString();
    if (kind == QLatin1String("eq")) return s == def.value("value").toString() ? 1 : 0;
    for (const QJsonValue& f : def.value("values").toArray())
      if (f.toString() == s) return 0;
    return 1;
  }
};

QVariant cell_value(const QJsonValue& v) {
  if (v.isNull()) return {};
  if (v.isBool()) return v.toBool();
  if (v.isDouble()) return v.toDouble();
  if (v.isObject()) {
    const QDateTime d = QDateTime::fromString(v.toObject().value("datetime").toString(), Qt::ISODate);
    return QVariant::fromValue(Timestamp::from_qdatetime(d));
  }
  return v.toString();
}

// Each linear score of a row (intercept plus coefficient times term): its formula on the row's cells and its value.
void linear_scores(const QJsonArray& coef, const QJsonArray& intercept, const QList<Term>& terms,
                   const QHash<QString, Input>& inputs, const QJsonArray& row, int excel_row, QStringList* formulas,
                   QList<double>* values) {
  for (int k = 0; k < coef.size(); ++k) {
    const QJsonArray ck = coef.at(k).toArray();
    QString zf = num(intercept.at(k).toDouble());
    double zv = intercept.at(k).toDouble();
    for (int j = 0; j < terms.size(); ++j) {
      const double c = ck.at(j).toDouble();
      // A zero coefficient adds nothing and would only lengthen the formula. It also means that a
      // numeric feature without a column raises an error only if its coefficient counts.
      if (c == 0) continue;
      // A negative coefficient gives text such as 1.5+-0.5*((A2-20)/5), which a spreadsheet
      // accepts. Both texts go into one arg() call, so a %1 within a category name is not taken
      // for a placeholder.
      zf += QStringLiteral("+%1*%2").arg(num(c), terms[j].formula(inputs, excel_row));
      zv += c * terms[j].value(inputs, row);
    }
    *formulas << zf;
    *values << zv;
  }
}

}  // namespace

// Letters have no zero digit, hence the n - 1 at each step: index 25 gives Z, and index 26 (n =
// 27) gives A, then n = 1 gives another A, so AA.
QString WorkerXlModel::column_letters(int index) {
  QString s;
  for (int n = index + 1; n > 0; n = (n - 1) / 26) s.prepend(QChar('A' + (n - 1) % 26));
  return s;
}

void WorkerXlModel::write(const QString& spec_path, const QString& xlsx_path) {
  QFile f(spec_path);
  if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Could not read %1").arg(spec_path));
  const QJsonObject spec = QJsonDocument::fromJson(f.readAll()).object();
  const bool classification = spec.value("problem_type").toString() == QLatin1String("classification");
  QHash<QString, Input> inputs;
  QVariantList header;
  int col = 0;
  for (const QJsonValue& e : spec.value("spec").toArray()) {
    const QJsonArray pair = e.toArray();
    // Columns are numbered in the order of the spec, so each example row must list its values in
    // that order, one per input.
    Input in{pair.at(0).toString(), pair.at(1).toString(), col++};
    inputs.insert(in.name, in);
    header << in.name;
  }
  QList<Term> terms;
  for (const QJsonValue& t : spec.value("terms").toArray()) terms << Term{t.toObject()};
  const QJsonArray coef = spec.value("coef").toArray();
  const QJsonArray intercept = spec.value("intercept").toArray();
  const QJsonArray classes = spec.value("classes").toArray();
  const int nz = coef.size();
  // A single set of coefficients means two classes split by the sign of one score; several sets
  // mean one score per class.
  const bool multi = classification && nz > 1;
  const int first_z = col;
  if (multi)
    for (int k = 0; k < nz; ++k) header << QStringLiteral("score %1").arg(classes.at(k).toVariant().toString());
  else if (classification)
    header << QStringLiteral("score");
  // Taken before the title is appended, so it is the prediction's own index: three inputs and
  // three class scores put the scores in D to F and the prediction in G.
  const int pred_col = header.size();
  header << QStringLiteral("predicted %1").arg(spec.value("target").toString());

  engine::XlsxExport::Sheet sheet;
  sheet.name = QStringLiteral("model");
  sheet.rows << header;
  const QJsonArray rows = spec.value("rows").toArray();
  const QJsonArray pred = spec.value("pred").toArray();
  for (int i = 0; i < rows.size(); ++i) {
    const QJsonArray row = rows.at(i).toArray();
    // Sheet rows count from 1 and the header takes the first, so example 0 is row 2 in formulas,
    // while its row_index in sheet.rows is 1.
    const int excel_row = i + 2;
    QVariantList cells;
    for (const QJsonValue& v : row) cells << cell_value(v);
    QStringList z_formulas;
    QList<double> z_values;
    linear_scores(coef, intercept, terms, inputs, row, excel_row, &z_formulas, &z_values);
    const int row_index = sheet.rows.size();
    if (!classification) {
      cells << (pred.at(i).isDouble() ? QVariant(pred.at(i).toDouble()) : QVariant(z_values.value(0)));
      sheet.formulas.insert({row_index, pred_col}, z_formulas.value(0));
    } else if (!multi) {
      cells << z_values.value(0) << class_value(pred.at(i));
      sheet.formulas.insert({row_index, first_z}, z_formulas.value(0));
      const QString zc = column_letters(first_z) + QString::number(excel_row);
      // A score above 0 picks the second class; exactly 0 falls to the first.
      sheet.formulas.insert(
          {row_index, pred_col},
          QStringLiteral("IF(%1>0,%2,%3)").arg(zc, class_literal(classes.at(1)), class_literal(classes.at(0))));
    } else {
      QStringList lits;
      for (int k = 0; k < nz; ++k) {
        cells << z_values[k];
        sheet.formulas.insert({row_index, first_z + k}, z_formulas[k]);
        lits << class_literal(classes.at(k));
      }
      const QString range =
          QStringLiteral("%1%3:%2%3").arg(column_letters(first_z), column_letters(first_z + nz - 1)).arg(excel_row);
      cells << class_value(pred.at(i));
      // MATCH finds the position of the highest score and CHOOSE takes the class at that position,
      // so the literals must follow the score columns' order. Scores 0.2, 1.7 and -1 give position
      // 2, the second class; on a tie the leftmost wins.
      sheet.formulas.insert({row_index, pred_col},
                            QStringLiteral("CHOOSE(MATCH(MAX(%1),%1,0),%2)").arg(range, lits.join(QLatin1Char(','))));
    }
    sheet.rows << cells;
  }
  engine::XlsxExport::write_sheets({sheet}, xlsx_path);
}

}  // namespace tavrixworker
