#include "tavrixcore/engine/step_compiler.h"

#include "tavrixcore/engine/user_sql.h"

#include <QRegularExpression>
#include <cmath>
#include <map>

#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/timed_mutex.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/lang/step_sql.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/user_sql.h"

namespace tavrixcore::engine {

namespace {

CompiledStep compile_user_sql(StepInput& input, const Step& step);
CompiledStep compile_with_lang(StepInput& in, const Step& step, lang::StepSql::Compile compile);

// The built-in compilers by type; registered ones replace them in `entries`.
std::map<StepType, StepCompiler::Fn> builtin_compilers() {
  std::map<StepType, StepCompiler::Fn> out;
  for (const auto& [type, compile] : lang::StepSql::compilers())
    out[type] = [compile](StepInput& in, const Step& step) { return compile_with_lang(in, step, compile); };
  out[StepType::RUN_SQL] = compile_user_sql;
  return out;
}

struct Registry {
  TimedMutex mutex{QStringLiteral("StepCompiler.registry")};
  const std::map<StepType, StepCompiler::Fn> builtins = builtin_compilers();
  std::map<StepType, StepCompiler::Fn> entries = builtins;
  std::map<StepType, StepCompiler::AloneFn> alone;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

bool StepCompiler::register_compiler(StepType type, Fn fn, AloneFn alone) {
  auto& r = registry();
  TimedLock lock(r.mutex);
  r.entries[type] = std::move(fn);
  if (alone)
    r.alone[type] = std::move(alone);
  else
    r.alone.erase(type);
  return true;
}

bool StepCompiler::runs_alone(const Step& step) {
  AloneFn fn;
  {
    auto& r = registry();
    TimedLock lock(r.mutex);
    auto it = r.alone.find(step.step_type);
    if (it == r.alone.end()) return false;
    fn = it->second;
  }
  return fn(step);
}

StepCompiler::Fn StepCompiler::builtin(StepType type) {
  const auto& builtins = registry().builtins;  // never changes
  const auto it = builtins.find(type);
  return it == builtins.end() ? Fn() : it->second;
}

StepCompiler::Fn StepCompiler::find(StepType type) {
  auto& r = registry();
  TimedLock lock(r.mutex);
  const auto it = r.entries.find(type);
  return it == r.entries.end() ? Fn() : it->second;
}

QString StepCompiler::data_columns(const TableHandle& t) {
  QStringList parts;
  for (const auto& c : t.columns()) parts << quote_identifier(c.name);
  return parts.join(QStringLiteral(", "));
}

QString StepCompiler::quoted_column(const TableHandle& t, const QString& name) {
  if (t.column_index(name) < 0) throw InvalidInputError(QStringLiteral("Column '%1' does not exist").arg(name));
  return quote_identifier(name);
}

QString StepCompiler::keep_order_pos() {
  return QStringLiteral("(row_number() OVER () - 1)::BIGINT AS %1").arg(POS_COL);
}

namespace {

// A staged table (rows in their order, no position column) as a version: a view numbering the rows by rowid.
// With label_from_position, the staged label column holds previous positions and the labels are them plus it.
// With label_offset, the staged rows have no label column and each row's label is its position plus the offset.
TableHandlePtr numbered_version(DbConnection& con, const TableHandlePtr& staged, bool new_labels,
                                const QString& new_table, std::optional<qint64> label_from_position = {},
                                std::optional<qint64> label_offset = {}) {
  if (new_labels) label_offset = 0;
  auto& eng = Engine::instance();
  const QString rowid_name = Engine::free_rowid(con, staged->name(), staged->column_names());
  QStringList items;
  if (label_offset)
    items << (*label_offset ? QStringLiteral("(rowid + %2)::BIGINT AS %1").arg(LABEL_COL).arg(*label_offset)
                            : QStringLiteral("rowid::BIGINT AS %1").arg(LABEL_COL));
  else if (label_from_position)
    items << QStringLiteral("(%1 + %2)::BIGINT AS %1").arg(LABEL_COL).arg(*label_from_position);
  else
    items << LABEL_COL;
  items << QStringLiteral("rowid::BIGINT AS %1").arg(POS_COL);
  for (const auto& c : staged->columns())
    items << (c.name == rowid_name && !rowid_name.isEmpty()
                  ? QStringLiteral("%1 AS %2").arg(quote_identifier(Engine::ROWID_ALIAS), quote_identifier(c.name))
                  : quote_identifier(c.name));
  // The staged columns as they are: the view's shape is known.
  const bool text_labels = !label_offset && !label_from_position && staged->text_labels();
  TableHandlePtr out = eng.create_numbered_view(
      con, new_table, QStringLiteral("SELECT %1 FROM %2").arg(items.join(QStringLiteral(", ")), staged->quoted_name()),
      staged, text_labels);
  if (label_offset) out->set_label_offset(label_offset);
  out->set_scans_in_position_order();
  return out;
}

// A bound value as SQL text of the same type; empty when there is none here.
QString literal_of(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
  switch (v.metaType().id()) {
    case QMetaType::Bool:
      return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::SChar:
      return QStringLiteral("CAST(%1 AS BIGINT)").arg(v.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
      return QStringLiteral("CAST(%1 AS UBIGINT)").arg(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      const QString text = std::isnan(d)   ? QStringLiteral("nan")
                           : std::isinf(d) ? (d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"))
                                           : QString::number(d, 'g', 17);
      return QStringLiteral("CAST('%1' AS DOUBLE)").arg(text);
    }
    case QMetaType::QString:
      try {
        return QStringLiteral("CAST(%1 AS VARCHAR)").arg(quote_literal(v.toString()));
      } catch (const Error&) {
        return {};
      }
    default:
      return {};
  }
}

// The SQL with "$k" replaced by the literal of params[k-1] (outside quotes); empty when a value has no literal.
QString with_literals(const QString& sql, const QVariantList& params) {
  if (params.isEmpty()) return sql;
  QString out;
  out.reserve(sql.size() + 32 * params.size());
  QChar quote;
  for (qsizetype i = 0; i < sql.size(); ++i) {
    const QChar c = sql[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      out += c;
      continue;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      quote = c;
      out += c;
      continue;
    }
    const bool after_word = i > 0 && (sql[i - 1].isLetterOrNumber() || sql[i - 1] == QLatin1Char('_'));
    if (c == QLatin1Char('$') && !after_word && i + 1 < sql.size() && sql[i + 1].isDigit()) {
      qsizetype j = i + 1;
      while (j < sql.size() && sql[j].isDigit()) ++j;
      const qsizetype k = sql.mid(i + 1, j - i - 1).toLongLong();
      if (k < 1 || k > params.size()) return {};
      const QString lit = literal_of(params[k - 1]);
      if (lit.isEmpty()) return {};
      out += lit;
      i = j - 1;
      continue;
    }
    out += c;
  }
  return out;
}

// Whether the rows of a renumbered step come in the order of their previous positions: a filter (no ORDER BY,
// or one by the position alone).
bool keeps_position_order(const QString& sql) {
  static const QRegularExpression by_pos(QStringLiteral("ORDER\\s+BY\\s+\"?__tvx_pos\"?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
  return !sql.contains(QLatin1String("ORDER BY"), Qt::CaseInsensitive) || by_pos.match(sql).hasMatch();
}

}  // namespace

namespace {

// The result's origins as its compiler worked them out, else the step table's by name.
QHash<QString, QString> origins_of(const CompiledStep& compiled, const TableHandle& prev) {
  return compiled.origins ? *compiled.origins : prev.origins();
}

CompiledStep compile_step(DbConnection& con, const TableHandlePtr& prev, const Step& step) {
  auto fn = StepCompiler::find(step.step_type);
  if (!fn)
    throw NotSupportedError(QStringLiteral("internal error: no engine compiler for the step type %1 was installed")
                                .arg(to_string(step.step_type)));
  StepInput input{con, *prev, prev};
  return fn(input, step);
}

}  // namespace

TableHandlePtr StepRunner::run(DbConnection& con, const TableHandlePtr& prev, const Step& step,
                               const QString& new_table) {
  return run_step(con, prev, step, new_table).table;
}

StepRunner::Output StepRunner::run_step(DbConnection& con, const TableHandlePtr& prev, const Step& step,
                                        const QString& new_table) {
  const CompiledStep compiled = compile_step(con, prev, step);
  auto& eng = Engine::instance();
  if (compiled.staged) {
    TableHandlePtr out = numbered_version(con, compiled.staged, false, new_table);
    out->set_origins(origins_of(compiled, *prev));
    return {out, compiled.step_params, compiled.tables, compiled.notes};
  }
  if (compiled.view) {
    TableHandlePtr out = eng.create_view_as(con, new_table, compiled.sql, prev);
    out->set_origins(origins_of(compiled, *prev));
    return {out, compiled.step_params, compiled.tables, compiled.notes};
  }
  // Rows in their new order (in_order: positions 0..n-1 already, so the stored order is the same) are
  // staged without the position column, and the label column too when the rows get new labels or keep labels
  // that follow from their positions.
  const std::optional<qint64> label_offset =
      compiled.same_rows && !prev->text_labels() ? prev->label_offset() : std::nullopt;
  const QString hidden =
      compiled.new_labels || label_offset ? QStringLiteral("%1, %2").arg(LABEL_COL, POS_COL) : POS_COL;
  const QString staged_sql = QStringLiteral("SELECT * EXCLUDE (%1) FROM (%2)").arg(hidden, compiled.sql);
  TableHandlePtr staged = eng.create_table_as(
      con, eng.new_table_name(QStringLiteral("stage")),
      compiled.renumber || compiled.in_order ? staged_sql : QStringLiteral("%1 ORDER BY %2").arg(staged_sql, POS_COL),
      compiled.params);
  TableHandlePtr out =
      numbered_version(con, staged, compiled.new_labels, new_table, compiled.label_from_position, label_offset);
  out->set_origins(origins_of(compiled, *prev));
  return {out, compiled.step_params, compiled.tables, compiled.notes};
}

StepRunner::Piped StepRunner::run_as_view(DbConnection& con, const TableHandlePtr& prev, const Step& step,
                                          const QString& name) {
  Piped out;
  if (StepCompiler::runs_alone(step)) return out;
  const CompiledStep compiled = compile_step(con, prev, step);
  if (compiled.staged) return out;
  const QString sql = with_literals(compiled.sql, compiled.params);
  if (sql.isEmpty()) return out;
  out.tables = compiled.tables;
  out.step_params = compiled.step_params;
  out.notes = compiled.notes;
  out.copies = !compiled.view;
  QString body = sql;
  if (compiled.renumber && compiled.new_labels) {
    // New rows in their order: labels and positions numbered as they stream.
    const QString number = QStringLiteral("(row_number() OVER () - 1)::BIGINT");
    body =
        QStringLiteral("SELECT %1 AS %2, %1 AS %3, * EXCLUDE (%2, %3) FROM (%4)").arg(number, LABEL_COL, POS_COL, sql);
  } else if (compiled.renumber && !keeps_position_order(sql)) {
    out.unnumbered = true;  // numbered only when a later step needs the positions
    if (compiled.label_from_position)
      body = QStringLiteral("SELECT * REPLACE ((%1 + %2)::BIGINT AS %1) FROM (%3)")
                 .arg(LABEL_COL)
                 .arg(*compiled.label_from_position)
                 .arg(sql);
  } else if (!compiled.renumber && !compiled.in_order) {
    body = QStringLiteral("SELECT * FROM (%1) ORDER BY %2").arg(sql, POS_COL);
  }
  con.execute(QStringLiteral("CREATE VIEW %1 AS %2").arg(quote_identifier(name), body));
  try {
    out.view = TableHandle::adopt_view(con, name, prev, compiled.view ? std::nullopt : std::optional<qint64>(-1));
    out.view->set_origins(origins_of(compiled, *prev));
  } catch (...) {
    con.execute(QStringLiteral("DROP VIEW IF EXISTS %1").arg(quote_identifier(name)));
    throw;
  }
  return out;
}

TableHandlePtr StepRunner::numbered(DbConnection& con, const TableHandlePtr& view, const QString& name) {
  con.execute(QStringLiteral("CREATE VIEW %1 AS SELECT %2, (row_number() OVER () - 1)::BIGINT AS %3, * EXCLUDE (%2, "
                             "%3) FROM %4")
                  .arg(quote_identifier(name), LABEL_COL, POS_COL, view->quoted_name()));
  try {
    return TableHandle::adopt_view(con, name, view);
  } catch (...) {
    con.execute(QStringLiteral("DROP VIEW IF EXISTS %1").arg(quote_identifier(name)));
    throw;
  }
}

TableHandlePtr StepRunner::store(DbConnection& con, const TableHandlePtr& view, const QString& new_table) {
  auto& eng = Engine::instance();
  TableHandlePtr staged =
      eng.create_table_as(con, eng.new_table_name(QStringLiteral("stage")),
                          QStringLiteral("SELECT * EXCLUDE (%1) FROM %2").arg(POS_COL, view->quoted_name()));
  TableHandlePtr out = numbered_version(con, staged, false, new_table);
  out->set_origins(view->origins());
  return out;
}

namespace {

// The right side of a join as a table: an in-memory frame registered once, or a local file read with the
// configuration's own sampling.
TableHandlePtr join_right_table(DbConnection& con, const Step& step) {
  const auto cc = step.step_params.value_or(StepParam::CONN_CONF, QVariant()).value<ConnConfPtr>();
  if (!cc) throw InvalidInputError(QStringLiteral("The join has no right data"));
  auto& eng = Engine::instance();
  if (auto im = std::dynamic_pointer_cast<InMemoryConnConf>(cc)) {
    if (!im->df()) throw InvalidInputError(InMemoryConnConf::NOT_STORED_MSG);
    return eng.table_of(con, *im->df());
  }
  if (auto lf = std::dynamic_pointer_cast<LocalFileConnConf>(cc)) {
    SampleSpec spec;
    spec.technique = SamplingTechnique_or_all(cc->sampling_method);
    spec.sample_size = cc->sample_size;
    spec.sheet_name = lf->sheet_name.value_or(QString());
    // A right-hand file loaded already (its worksheet open) and unchanged since is not read again.
    if (TableHandlePtr t = FileReader::loaded(con, lf->file_path, spec)) return t;
    return FileReader::read(con, lf->file_path, eng.new_table_name(QStringLiteral("r")), spec).table;
  }
  throw NotSupportedError(QStringLiteral("This data source needs a Cloud Worker"));
}

// Sort keys read NaN as missing through an expression, which makes a sort markedly slower; a float column
// without NaN (one scan, kept per table) is sorted as it is. Elsewhere the expression costs little.
lang::StepTable step_table(StepInput& in, const Step& step) {
  lang::StepTable t = lang::StepQueries::table_of(in.prev);
  if (step.step_type != StepType::SORT) return t;
  for (const QString& key : step.step_params.value_or(StepParam::COLUMN_LIST, QStringList()).toStringList()) {
    const int i = lang::find_column(t.columns, key);
    if (i >= 0 && t.columns[i].is_float()) return lang::StepQueries::table_of(in.prev, in.con);
  }
  return t;
}

// The origins of a step's result: the step table's by name, a renamed column's under its new name, the right
// table's for the columns a join brings in, and for an outer join's shared key the origin both sides' keys share.
QHash<QString, QString> result_origins(const TableHandle& prev, const TableHandle* right, const lang::CompiledSql& c) {
  const QHash<QString, QString> left = prev.origins();
  QHash<QString, QString> out;
  for (auto it = left.cbegin(); it != left.cend(); ++it)
    if (!c.renamed_from.contains(it.key()) && !c.from_right.contains(it.key()) && !c.from_both.contains(it.key()))
      out.insert(it.key(), it.value());
  for (auto it = c.renamed_from.cbegin(); it != c.renamed_from.cend(); ++it)
    if (left.contains(it.value())) out.insert(it.key(), left.value(it.value()));
  const QHash<QString, QString> others = right ? right->origins() : QHash<QString, QString>();
  for (auto it = c.from_right.cbegin(); it != c.from_right.cend(); ++it)
    if (others.contains(it.value())) out.insert(it.key(), others.value(it.value()));
  for (auto it = c.from_both.cbegin(); it != c.from_both.cend(); ++it)
    if (left.contains(it.key()) && left.value(it.key()) == others.value(it.value()))
      out.insert(it.key(), left.value(it.key()));
  return out;
}

CompiledStep compile_with_lang(StepInput& in, const Step& step, lang::StepSql::Compile compile) {
  CompiledStep out;
  TableHandlePtr right_side;
  lang::StepSql::RightTableFn right = [&](const Step& s) {
    TableHandlePtr t = join_right_table(in.con, s);
    out.tables.push_back(t);
    right_side = t;
    return lang::StepQueries::table_of(*t);
  };
  const lang::CompiledSql c = compile(step, step_table(in, step), lang::StepQueries::probe_on(in.con), right);
  out.sql = c.sql;
  out.params = c.params;
  out.renumber = c.renumber;
  out.new_labels = c.new_labels;
  out.label_from_position = c.label_from_position;
  out.view = c.view;
  out.same_rows = c.same_rows && !c.renumber;
  out.in_order = !c.renumber;
  out.notes = c.notes;
  out.origins = result_origins(in.prev, right_side.get(), c);
  return out;
}

// RUN_SQL: the user's query runs over a copy of the rows in a database of its own; its result comes back as
// a new table.
CompiledStep compile_user_sql(StepInput& input, const Step& step) {
  const QString table_name = step.step_params.value_or(StepParam::TABLE_NAME, QString()).toString();
  const QString sql = UserSql::decode_code_block(step.step_params.value_or(StepParam::CODE_BLOCK, QString()));
  QueryResult rows = input.con.query(
      QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
          .arg(StepCompiler::data_columns(input.prev), input.prev.quoted_name(), quote_identifier(POS_COL)));
  const auto frame = result_to_frame(rows);
  CompiledStep out;
  const auto result = UserSql::run(*frame, table_name, sql, &out.notes);
  auto& eng = Engine::instance();
  TableHandlePtr table = eng.register_frame(input.con, *result, eng.new_table_name(QStringLiteral("user_sql")));
  out.sql = QStringLiteral("SELECT * FROM %1").arg(table->quoted_name());
  out.in_order = true;
  out.tables.push_back(table);
  return out;
}

}  // namespace

}  // namespace tavrixcore::engine
