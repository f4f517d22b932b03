/*
 * Keeps UDF source code as .py files and derives formula catalogue records from it by scanning the
 * text, without running it. Names pass through file_stem before they become paths, so the
 * identifier check there also keeps separators and dots out of file names. The folder is read
 * again on each listing; the one thing held in memory is the mutex-guarded set of deleted stems,
 * which delete_udf fills, save_udf clears and records reports.
 */
#include "tavrixcore/dataprep/udf_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/timed_mutex.h"
#include "tavrixcore/snippets_helper/python_source_scanner.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore {

namespace {

TimedMutex& deleted_mutex() {
  static TimedMutex m(QStringLiteral("UdfStore.deleted"));
  return m;
}

// Hold deleted_mutex() for every access. The set starts empty with each process, so a file removed
// by other means gets no DELETED record.
QSet<QString>& deleted_names() {  // file stems deleted by this process
  static QSet<QString> s;
  return s;
}

QList<PyFunctionDef> public_functions(const PyScanResult& scan) {
  QList<PyFunctionDef> out;
  for (const auto& f : scan.functions)
    if (!f.name.startsWith(u'_')) out << f;
  return out;
}

// Exact match on the annotation's text: "int" gives Integer, while "list[int]", "Optional[int]" or
// an empty annotation gives Any.
QString type_text(const QString& annotation) {
  const QString a = annotation.trimmed();
  if (a == u"int") return QStringLiteral("Integer");
  if (a == u"float") return QStringLiteral("Decimal");
  if (a == u"bool") return QStringLiteral("Boolean");
  if (a == u"str") return QStringLiteral("Text");
  if (a == u"datetime" || a == u"datetime.datetime") return QStringLiteral("DateTime");
  return QStringLiteral("Any");
}

// The prefix is stripped before it is added again, so "udf_my_sine" and "my_sine" both give
// UDF_MY_SINE.
QString formula_name(const QString& py_name) {
  QString n = py_name;
  if (n.startsWith(QStringLiteral("udf_"), Qt::CaseInsensitive)) n = n.mid(4);
  return QStringLiteral("UDF_") + n.toUpper();
}

}  // namespace

QString UdfStore::folder() { return CorePaths::config_home() + QStringLiteral("/udf"); }

QString UdfStore::file_stem(const QString& name) {
  static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_]*$)"));
  const QString n = name.trimmed();
  if (!re.match(n).hasMatch()) throw InvalidInputError(QStringLiteral("'%1' is not a valid UDF name").arg(name));
  return n.toLower();
}

QString UdfStore::get_udf_code(const QString& name) {
  const QString stem = file_stem(name);
  // The exact stem wins; the prefixed form is the fallback, so "my_sine" also finds
  // udf_my_sine.py.
  for (const QString& candidate : {stem, QStringLiteral("udf_") + stem}) {
    QFile f(folder() + u'/' + candidate + QStringLiteral(".py"));
    if (f.open(QIODevice::ReadOnly)) return QString::fromUtf8(f.readAll());
  }
  return QString();
}

// A scan error comes first because the function list means little for code that did not parse.
// Functions starting with an underscore are not counted, so a UDF may carry private helpers.
QString UdfStore::validate_udf(const QString& code) {
  const PyScanResult scan = PythonSourceScanner::scan(code);
  if (!scan.error.isEmpty()) return scan.error;
  const QList<PyFunctionDef> fns = public_functions(scan);
  if (fns.isEmpty()) return QStringLiteral("The code does not define a function");
  if (fns.size() > 1) return QStringLiteral("A UDF must define exactly one public function");
  static const QRegularExpression re(QStringLiteral(R"(^udf_[a-z0-9_]+$)"));
  if (!re.match(fns.first().name).hasMatch())
    return QStringLiteral("The function name must start with udf_ and use lower-case letters, digits and underscores");
  return QString();
}

OPResult UdfStore::save_udf(const QString& name, const QString& code) {
  const QString stem = file_stem(name);
  if (!QDir().mkpath(folder())) throw Error(QStringLiteral("Cannot create the UDF folder %1").arg(folder()));
  const QString path = folder() + u'/' + stem + QStringLiteral(".py");
  SafeWrite::write_file(path, code.toUtf8());
  {
    // Reached only once the file is written, so a save that throws leaves the DELETED mark in
    // place. The lock covers the set, not the file work.
    TimedLock lock(deleted_mutex());
    deleted_names().remove(stem);
  }
  return OPResult::ok(QStringLiteral("UDF Saved"));
}

bool UdfStore::delete_udf(const QString& name) {
  const QString stem = file_stem(name);
  const QString path = folder() + u'/' + stem + QStringLiteral(".py");
  // The stem is marked as deleted only if this call removed the file; a missing file or a refused
  // removal returns false and leaves the set alone.
  if (!QFileInfo::exists(path) || !QFile::remove(path)) return false;
  TimedLock lock(deleted_mutex());
  deleted_names().insert(stem);
  return true;
}

std::optional<TVXFunction> UdfStore::record_of(const QString& code) {
  const PyScanResult scan = PythonSourceScanner::scan(code);
  const QList<PyFunctionDef> fns = public_functions(scan);
  if (!scan.error.isEmpty() || fns.size() != 1) return std::nullopt;
  const PyFunctionDef& fn = fns.first();
  TVXFunction r;
  r.name = formula_name(fn.name);
  r.category = QStringLiteral("UDF");
  // Only the first line of the cleaned docstring is used as the description.
  if (fn.docstring) r.description = PythonSourceScanner::clean_docstring(*fn.docstring).section(u'\n', 0, 0).trimmed();
  r.return_type = fn.return_annotation.isEmpty() ? QStringLiteral("Any") : type_text(fn.return_annotation);
  for (const PyParamDef& p : fn.params) {
    if (p.star || p.double_star) continue;
    // A leading "!" marks a parameter without a default. For udf_f(x: int, n=2) the entries are
    // {"!x", "Integer", ""} and {"n", "Any", ""}.
    r.arr_param << QStringList{(p.default_text ? QString() : QStringLiteral("!")) + p.name, type_text(p.annotation),
                               QString()};
  }
  return r;
}

QList<TVXFunction> UdfStore::records() {
  QList<TVXFunction> out;
  const QDir dir(folder());
  for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.py")}, QDir::Files, QDir::Name)) {
    QFile f(fi.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly)) continue;
    // Files that cannot be opened or hold no single public function are left out silently, so one
    // bad file does not stop the listing.
    if (auto r = record_of(QString::fromUtf8(f.readAll()))) out << *r;
  }
  QStringList gone;
  {
    TimedLock lock(deleted_mutex());
    gone = QStringList(deleted_names().begin(), deleted_names().end());
  }
  // QSet has no fixed iteration order; sorting keeps the listing stable between calls.
  gone.sort();
  for (const QString& stem : gone) {
    TVXFunction r;
    r.name = formula_name(stem);
    r.category = QStringLiteral("DELETED");
    r.return_type = QStringLiteral("Any");
    out << r;
  }
  return out;
}

}  // namespace tavrixcore
