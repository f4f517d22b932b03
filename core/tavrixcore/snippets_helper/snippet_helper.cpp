/*
 * Reads Python snippet source into SnippetMeta records and writes a step's values back out as
 * Python assignment lines. For metadata, the scanned source passes through the docstring, the
 * signature, the directives and the choices, in that order: directives need the parameters to
 * exist, and choices need their final type. The helpers for the last three return an error text,
 * with nullopt meaning success, and get_snippet_meta turns such a text into a failed record.
 * Exceptions from reading the source pass through it, and the folder scan catches them per file.
 */
#include "tavrixcore/snippets_helper/snippet_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/snippets_helper/python_literal.h"
#include "tavrixcore/snippets_helper/python_source_scanner.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/steps/step.h"

namespace tavrixcore {

namespace {

struct Directive {
  QString kind;  // param, type, label, enum
  QString name;
  QString text;
};

// Underscores become blanks and the first letter is raised, so "max_rows" gives "Max rows". A name
// made only of underscores ends up empty, which is why the first character is touched only after a
// check.
QString default_label(const QString& name) {
  QString t = name;
  t.replace(u'_', u' ');
  t = t.trimmed();
  if (!t.isEmpty()) t[0] = t[0].toUpper();
  return t;
}

// Converts an enum entry or default to the parameter type; nullopt when it does not fit.
std::optional<QVariant> convert_to_type(const QVariant& v, SnippetParamTypes type) {
  if (!v.isValid()) return v;
  bool ok = true;
  switch (type) {
    case SnippetParamTypes::INT: {
      if (v.typeId() == QMetaType::Bool) return std::nullopt;
      // Going through the text keeps fractions from being cut off: "10" gives 10, while "1.5" and
      // numbers beyond 64 bits do not fit.
      const qint64 n = v.toString().trimmed().toLongLong(&ok);
      return ok ? std::optional<QVariant>(QVariant(n)) : std::nullopt;
    }
    case SnippetParamTypes::FLOAT: {
      if (v.typeId() == QMetaType::Bool) return std::nullopt;
      const double d = v.toString().trimmed().toDouble(&ok);
      return ok ? std::optional<QVariant>(QVariant(d)) : std::nullopt;
    }
    case SnippetParamTypes::BOOL: {
      if (v.typeId() == QMetaType::Bool) return v;
      // Lowering the case accepts Python's "True" as well as "true"; "1" and "yes" do not fit.
      const QString t = v.toString().trimmed().toLower();
      if (t == u"true") return QVariant(true);
      if (t == u"false") return QVariant(false);
      return std::nullopt;
    }
    default:
      // Strings, dates and date-times all stay text, and no date format is checked here.
      return QVariant(v.toString());
  }
}

// Works on its own copy and keeps name_for_users and snippet_path, so a failed snippet can still
// be listed under its name. Parameters gathered before the failure are dropped, and descriptions
// from the docstring give way to the reason.
SnippetMeta failed_meta(SnippetMeta meta, const QString& reason) {
  meta.short_desc = reason;
  meta.long_desc = reason;
  meta.last_func_name.clear();
  meta.params.clear();
  return meta;
}

QString read_snippet_code(const std::optional<QString>& py_file, const std::optional<QString>& code_block) {
  // Code text wins over the file, even when it is empty; the file is then not opened.
  if (code_block) return *code_block;
  if (!py_file || py_file->isEmpty()) throw InvalidInputError(QStringLiteral("No snippet file or code given"));
  QFile f(*py_file);
  if (!f.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Cannot read snippet file %1: %2").arg(*py_file, f.errorString()));
  return QString::fromUtf8(f.readAll());
}

// Docstring: title line, short paragraph, long text, then directives.
QList<Directive> read_docstring(const QString& docstring, SnippetMeta& meta) {
  // ":param max_rows: Row limit" splits into the kind "param", the name "max_rows" and the text
  // "Row limit".
  static const QRegularExpression dir_re(QStringLiteral(R"(^:(\w+)\s+([A-Za-z_][A-Za-z0-9_]*)\s*:\s?(.*)$)"));
  QList<Directive> directives;
  const QStringList lines = PythonSourceScanner::clean_docstring(docstring).split(u'\n');
  qsizetype i = 0;
  while (i < lines.size() && lines[i].trimmed().isEmpty()) ++i;
  // A docstring that opens with a directive has no title, so the name already in meta stays.
  if (i < lines.size() && !lines[i].trimmed().startsWith(u':')) meta.name_for_users = lines[i++].trimmed();
  while (i < lines.size() && lines[i].trimmed().isEmpty()) ++i;
  QStringList short_lines;
  // The short text ends at a blank line or at the first directive, and its lines are joined into
  // one.
  while (i < lines.size() && !lines[i].trimmed().isEmpty() && !lines[i].trimmed().startsWith(u':'))
    short_lines << lines[i++].trimmed();
  meta.short_desc = short_lines.join(u' ');
  QStringList long_lines;
  while (i < lines.size() && !lines[i].trimmed().startsWith(u':')) long_lines << lines[i++];
  // Unlike the short text, the long text keeps its line breaks and inner indentation.
  meta.long_desc = long_lines.join(u'\n').trimmed();
  for (; i < lines.size(); ++i) {
    const QString l = lines[i].trimmed();
    // A blank line does not end a directive, so text after it still continues the previous one.
    if (l.isEmpty()) continue;
    const QRegularExpressionMatch m = dir_re.match(l);
    if (m.hasMatch()) {
      directives << Directive{m.captured(1).toLower(), m.captured(2), m.captured(3).trimmed()};
    } else if (!directives.isEmpty()) {
      directives.last().text += u' ' + l;  // continuation of the previous directive
    }
  }
  return directives;
}

// One parameter of the signature; the error when its default is not a literal.
std::optional<QString> param_from_signature(const PyParamDef& pd, SnippetParam& p) {
  p.name = pd.name;
  p.label_text = default_label(pd.name);
  // Tells "no default" apart from a default of None, since default_value is invalid in both cases.
  p.optional = pd.default_text.has_value();
  if (pd.default_text) {
    QString err;
    const std::optional<QVariant> v = PythonLiteral::parse(*pd.default_text, &err);
    if (!v) return QStringLiteral("The default of parameter %1 is not a literal: %2").arg(pd.name, err);
    p.default_value = *v;
  }
  // Type from the annotation or the default, until a :type directive says otherwise.
  const QString ann = pd.annotation.toLower();
  // These tests are not exclusive and the later one wins: "x: float = 3" may first be marked INT
  // but ends as FLOAT.
  if (ann == u"int" || p.default_value.typeId() == QMetaType::LongLong) p.param_type = SnippetParamTypes::INT;
  if (ann == u"float" || p.default_value.typeId() == QMetaType::Double) p.param_type = SnippetParamTypes::FLOAT;
  if (ann == u"bool" || p.default_value.typeId() == QMetaType::Bool) p.param_type = SnippetParamTypes::BOOL;
  // Only the list flag is set here. The annotation "list[int]" alone leaves the element type at
  // STR until a :type directive names it.
  if (ann.startsWith(u"list") || p.default_value.typeId() == QMetaType::QVariantList) p.is_list = true;
  return std::nullopt;
}

// Parameters from the signature after df; the error when one does not fit.
std::optional<QString> params_from_signature(const PyFunctionDef& fn, SnippetMeta& meta) {
  if (fn.params.isEmpty() || fn.params.first().name != u"df" || fn.params.first().star || fn.params.first().double_star)
    return QStringLiteral("Function %1 must take df as its first parameter").arg(fn.name);
  // Starts at 1 because df is only checked for, not listed as a parameter.
  for (qsizetype k = 1; k < fn.params.size(); ++k) {
    const PyParamDef& pd = fn.params[k];
    // *args and **kwargs name no single keyword that a value could be assigned to.
    if (pd.star || pd.double_star) continue;
    SnippetParam p;
    if (auto err = param_from_signature(pd, p)) return err;
    meta.params << p;
  }
  return std::nullopt;
}

// A :type directive; the error when the type word is unknown.
std::optional<QString> apply_type_directive(SnippetParam& p, const Directive& d) {
  QString t = d.text.trimmed().toLower();
  // Both flags are cleared first so that the directive replaces the guess from the signature:
  // ":type x: str" turns off a list flag that came from a list default.
  p.is_list = false;
  p.is_column = false;
  if (t.startsWith(u"list[") && t.endsWith(u']')) {
    p.is_list = true;
    // Drops the five characters of "list[" and the closing bracket: "list[int]" has 9 characters,
    // so 3 are taken from position 5, giving "int".
    t = t.mid(5, t.size() - 6).trimmed();
  }
  if (t == u"column") {
    // A column is a STR with a flag, so "list[column]" sets both is_list and is_column.
    p.is_column = true;
    p.param_type = SnippetParamTypes::STR;
  } else if (const auto pt = SnippetParamTypes_from_type_word(t)) {
    p.param_type = *pt;
  } else {
    return QStringLiteral("Unknown type '%1' of parameter %2").arg(d.text, d.name);
  }
  return std::nullopt;
}

// Applies the directives to the parameters they name; :enum texts are kept per parameter for later.
std::optional<QString> apply_directives(const QList<Directive>& directives, SnippetMeta& meta,
                                        QStringList& enum_texts) {
  // Directives run in docstring order, so a later one of the same kind and name overrides the
  // earlier one. Kinds other than the four tested below have no effect.
  for (const Directive& d : directives) {
    qsizetype idx = 0;
    while (idx < meta.params.size() && meta.params[idx].name != d.name) ++idx;
    if (idx == meta.params.size()) continue;  // a directive for a name the function does not take
    SnippetParam* p = &meta.params[idx];
    if (d.kind == u"param") {
      p->docs = d.text;
    } else if (d.kind == u"label") {
      // An empty :label keeps the label derived from the name.
      if (!d.text.isEmpty()) p->label_text = d.text;
    } else if (d.kind == u"type") {
      if (auto err = apply_type_directive(*p, d)) return err;
    } else if (d.kind == u"enum") {
      // Not converted yet, because a :type directive for the same parameter may still follow.
      enum_texts[idx] = d.text;
    }
  }
  return std::nullopt;
}

// The choices of an :enum directive, each converted to the parameter type.
std::optional<QString> apply_enum_values(SnippetParam& p, const QString& enum_text) {
  QList<QVariantMap> entries;
  // Splits at every comma, so a choice cannot contain one. For an INT parameter "1, 2,,3" gives 1,
  // 2 and 3, the empty piece being skipped.
  for (const QString& raw : enum_text.split(u',')) {
    const QString t = raw.trimmed();
    if (t.isEmpty()) continue;
    const std::optional<QVariant> v = convert_to_type(t, p.param_type);
    if (!v)
      return QStringLiteral("Choice '%1' of parameter %2 is not a %3")
          .arg(t, p.name, to_string(p.param_type).toLower());
    entries << QVariantMap{{QStringLiteral("value"), *v}};
  }
  // Assigned only once all choices have converted, so a failure leaves no partial list.
  p.enum_values = entries;
  return std::nullopt;
}

}  // namespace

SnippetMeta SnippetHelper::get_snippet_meta(std::optional<QString> py_file, std::optional<QString> code_block) {
  SnippetMeta meta;
  const QString code = read_snippet_code(py_file, code_block);
  if (py_file) {
    meta.snippet_path = *py_file;
    // Provisional name, replaced by the docstring's title line if there is one.
    meta.name_for_users = QFileInfo(*py_file).completeBaseName();
  }

  const PyScanResult scan = PythonSourceScanner::scan(code);
  if (!scan.error.isEmpty()) return failed_meta(meta, scan.error);
  if (scan.functions.isEmpty()) return failed_meta(meta, QStringLiteral("The snippet defines no function"));
  // The last top-level function is the one described; those before it can serve as its helpers.
  const PyFunctionDef& fn = scan.functions.last();

  QList<Directive> directives;
  if (scan.module_docstring) directives = read_docstring(*scan.module_docstring, meta);
  // Needed for code text, which has no file name to fall back on when the docstring lacks a title.
  if (meta.name_for_users.isEmpty()) meta.name_for_users = fn.name;

  if (auto err = params_from_signature(fn, meta)) return failed_meta(meta, *err);
  // One empty text per parameter, under the same index as in meta.params, so it must be created
  // after the signature is read.
  QStringList enum_texts(meta.params.size());
  if (auto err = apply_directives(directives, meta, enum_texts)) return failed_meta(meta, *err);
  for (qsizetype idx = 0; idx < meta.params.size(); ++idx) {
    SnippetParam& p = meta.params[idx];
    // Copied only now so that a :label directive is included.
    p.name_for_users = p.label_text;
    if (enum_texts[idx].isEmpty()) continue;
    if (auto err = apply_enum_values(p, enum_texts[idx])) return failed_meta(meta, *err);
  }
  // Set last, because an empty last_func_name is what marks a failed snippet.
  meta.last_func_name = fn.name;
  return meta;
}

QList<SnippetMeta> SnippetHelper::generate_snippets_for_dir(const QString& snippet_dir_path, bool system_snippet,
                                                            std::optional<QString> category) {
  QList<SnippetMeta> out;
  const QDir dir(snippet_dir_path);
  if (snippet_dir_path.isEmpty() || !dir.exists()) return out;
  const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.py")}, QDir::Files, QDir::Name);
  for (const QFileInfo& fi : files) {
    if (fi.fileName().startsWith(u'_') || fi.fileName() == NEW_SNIPPET_TEMPLATE) continue;
    // The try block covers a single file, so one that cannot be read does not end the listing.
    // Parse problems do not throw; those snippets are listed with their reason.
    try {
      SnippetMeta m = get_snippet_meta(fi.absoluteFilePath());
      m.system_snippet = system_snippet;
      m.category = category.value_or(QString());
      out << m;
    } catch (const std::exception& e) {
      log_manager_glbl().get_logger().warning(QStringLiteral("Snippet skipped: %1").arg(QString::fromUtf8(e.what())));
    }
  }
  return out;
}

QList<QPair<QString, QList<SnippetMeta>>> SnippetHelper::generate_snippets_for_root_dir(const QString& snippet_root_dir,
                                                                                        bool system_snippet) {
  QList<QPair<QString, QList<SnippetMeta>>> out;
  const QDir root(snippet_root_dir);
  if (snippet_root_dir.isEmpty() || !root.exists()) return out;
  // Goes one level deep, with the sub-folder's name as category. A sub-folder without snippets
  // still gets its pair, with an empty list.
  for (const QFileInfo& sub : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    out << qMakePair(sub.fileName(), generate_snippets_for_dir(sub.absoluteFilePath(), system_snippet, sub.fileName()));
  return out;
}

QString SnippetHelper::get_snippet_params_assigner(const Step& step, const SnippetMeta& snippet_meta, int indent_count,
                                                   bool space_around_equals, bool add_comma_to_end) {
  const QVariant raw = step.step_params.value_or(StepParam::SNIPPET_PARAMS, QVariant());
  QList<QPair<QString, QVariant>> values;
  if (raw.typeId() == qMetaTypeId<OrderedMap>()) {
    for (const auto& e : raw.value<OrderedMap>()) values << qMakePair(e.first, e.second);
  } else if (raw.typeId() == QMetaType::QVariantMap) {
    // A QVariantMap iterates sorted by key, so the order in which the values were entered is not
    // available in this case.
    const QVariantMap m = raw.toMap();
    for (auto it = m.cbegin(); it != m.cend(); ++it) values << qMakePair(it.key(), it.value());
  } else if (raw.isValid() && !raw.isNull()) {
    // A missing or null value does not get here; it leaves the list empty and the result is an
    // empty text.
    throw InvalidInputError(QStringLiteral("SNIPPET_PARAMS must map parameter names to values"));
  }
  // With parameters b, a and step values a, c, b the order becomes b, a, c. A declared parameter
  // without a value gets no line.
  QStringList order;
  for (const SnippetParam& p : snippet_meta.params)
    for (const auto& v : values)
      if (v.first == p.name) order << p.name;
  for (const auto& v : values)
    if (!order.contains(v.first)) order << v.first;

  // A negative indent counts as 0.
  const QString indent(std::max(0, indent_count), u' ');
  const QString eq = space_around_equals ? QStringLiteral(" = ") : QStringLiteral("=");
  QStringList lines;
  for (const QString& name : order) {
    // The name is written unquoted as the target of an assignment, so "my col" would not give
    // valid Python.
    if (!PythonLiteral::is_identifier(name))
      throw InvalidInputError(QStringLiteral("'%1' is not a valid parameter name").arg(name));
    QVariant value;
    for (const auto& v : values)
      if (v.first == name) value = v.second;
    // With an indent of 2, spaces and a comma, max_rows and 10 give "  max_rows = 10,".
    lines << indent + name + eq + PythonLiteral::to_literal(value) +
                 (add_comma_to_end ? QStringLiteral(",") : QString());
  }
  return lines.join(u'\n');
}

}  // namespace tavrixcore
