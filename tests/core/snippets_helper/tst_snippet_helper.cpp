#include <QDir>
#include <QFile>
#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/snippets_helper/python_literal.h"
#include "tavrixcore/snippets_helper/python_source_scanner.h"
#include "tavrixcore/snippets_helper/snippet_helper.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/steps/step.h"

using namespace tavrixcore;

namespace {

const char* kTrim = R"PY("""Trim whitespace
Remove leading and trailing blanks
from text columns.

Any further lines up to the first directive
form the long description.

:param columns: Columns to trim
:type columns: list[column]
:label columns: Columns
:param side: Which side to trim
:type side: str
:enum side: both, left, right
:type times: int
:enum times: 1, 2, 3
"""
import pandas as pd

def _helper(x):
    return x

TEMPLATE = """
def not_a_function(df):
    pass
"""

def trim_whitespace(df, columns, side="both", times=1, ratio: float = 0.5,
                    flag=False, names=['a', "b"], note=None,  # a comment, with a comma
                    *args, **kwargs):
    s = "def fake(df): ("
    return df
)PY";

void write_file(const QString& path, const QByteArray& data) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(data);
}

}  // namespace

class TestSnippetHelper : public QObject {
  Q_OBJECT
 private slots:
  void full_snippet();
  void malformed_snippets_data();
  void malformed_snippets();
  void signature_cases_data();
  void signature_cases();
  void literal_parse_data();
  void literal_parse();
  void literal_round_trip();
  void assigner();
  void assigner_refuses_unsafe_input();
  void library_folders();
  void truncated_and_mangled_sources();
};

void TestSnippetHelper::full_snippet() {
  const SnippetMeta m = SnippetHelper::get_snippet_meta(std::nullopt, QString::fromUtf8(kTrim));
  QCOMPARE(m.last_func_name, QString("trim_whitespace"));
  QCOMPARE(m.name_for_users, QString("Trim whitespace"));
  QCOMPARE(m.short_desc, QString("Remove leading and trailing blanks from text columns."));
  QCOMPARE(m.long_desc, QString("Any further lines up to the first directive\nform the long description."));
  QCOMPARE(m.params.size(), 7);
  const SnippetParam& cols = m.params[0];
  QCOMPARE(cols.name, QString("columns"));
  QCOMPARE(cols.label_text, QString("Columns"));
  QCOMPARE(cols.docs.value_or(""), QString("Columns to trim"));
  QVERIFY(cols.is_column && cols.is_list && !cols.optional);
  const SnippetParam& side = m.params[1];
  QVERIFY(side.optional);
  QCOMPARE(side.default_value, QVariant("both"));
  QVERIFY(side.enum_values.has_value());
  QCOMPARE(side.enum_values->size(), 3);
  QCOMPARE(side.enum_values->at(2).value("value"), QVariant("right"));
  const SnippetParam& times = m.params[2];
  QCOMPARE(times.param_type, SnippetParamTypes::INT);
  QCOMPARE(times.enum_values->at(1).value("value"), QVariant(qint64(2)));
  QCOMPARE(times.default_value, QVariant(qint64(1)));
  QCOMPARE(m.params[3].param_type, SnippetParamTypes::FLOAT);
  QCOMPARE(m.params[3].label_text, QString("Ratio"));
  QCOMPARE(m.params[4].param_type, SnippetParamTypes::BOOL);
  QCOMPARE(m.params[5].default_value, QVariant(QVariantList{"a", "b"}));
  QVERIFY(m.params[5].is_list);
  QVERIFY(m.params[6].optional);
  QVERIFY(!m.params[6].default_value.isValid());
  QVERIFY(!m.params[6].docs.has_value());
}

void TestSnippetHelper::malformed_snippets_data() {
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("reason");
  QTest::newRow("no function") << "x = 1\n"
                               << "defines no function";
  QTest::newRow("empty") << ""
                         << "defines no function";
  QTest::newRow("def only in string") << "s = '''\ndef f(df):\n    pass\n'''\n"
                                      << "defines no function";
  QTest::newRow("unterminated docstring") << "\"\"\"T\n\ndef f(df):\n    pass\n"
                                          << "Unterminated string";
  QTest::newRow("unterminated params") << "def f(df, a=1:\n    pass\n"
                                       << "Unterminated parameter list";
  QTest::newRow("no df") << "def f(data, a=1):\n    return data\n"
                         << "must take df";
  QTest::newRow("no params") << "def f():\n    return 1\n"
                             << "must take df";
  QTest::newRow("non-literal default") << "def f(df, a=len('x')):\n    return df\n"
                                       << "not a literal";
  QTest::newRow("f-string default") << "def f(df, a=f'{x}'):\n    return df\n"
                                    << "not a literal";
  QTest::newRow("unknown type") << "\"\"\"T\n:type a: matrix\n\"\"\"\ndef f(df, a=1):\n    return df\n"
                                << "Unknown type 'matrix'";
  QTest::newRow("enum not int") << "\"\"\"T\n:type a: int\n:enum a: 1, two\n\"\"\"\ndef f(df, a=1):\n    return df\n"
                                << "Choice 'two' of parameter a is not a int";
  QTest::newRow("missing colon") << "def f(df)\n    return df\n"
                                 << "Missing ':'";
}

void TestSnippetHelper::malformed_snippets() {
  QFETCH(QString, code);
  QFETCH(QString, reason);
  const SnippetMeta m = SnippetHelper::get_snippet_meta(QString("/x/snip.py"), code);
  QVERIFY(m.last_func_name.isEmpty());
  QVERIFY2(m.short_desc.contains(reason), qPrintable(m.short_desc));
  QCOMPARE(m.long_desc, m.short_desc);
  QVERIFY(m.params.isEmpty());
  QCOMPARE(m.name_for_users,
           code.startsWith('"') && !reason.startsWith("Unterminated") ? QString("T") : QString("snip"));
}

void TestSnippetHelper::signature_cases_data() {
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("func");
  QTest::addColumn<QStringList>("names");
  QTest::addColumn<QString>("title");
  QTest::newRow("last of several") << "def a(df):\n  pass\ndef b(df, x):\n  pass\n"
                                   << "b" << QStringList{"x"} << "b";
  QTest::newRow("nested def ignored") << "def outer(df, k=2):\n    def inner(df, z):\n        pass\n    return df\n"
                                      << "outer" << QStringList{"k"} << "outer";
  QTest::newRow("async and annotations")
      << "'''Async one'''\nasync def go(df: 'pd.DataFrame', n: int = 3, *, flag: bool = True) -> 'pd.DataFrame':\n"
         "    return df\n"
      << "go" << QStringList{"n", "flag"} << "Async one";
  QTest::newRow("class method not top level") << "class C:\n    def m(self, df):\n        pass\ndef f(df):\n    pass\n"
                                              << "f" << QStringList{} << "f";
  QTest::newRow("default with brackets and equals")
      << "def f(df, expr='a == b', pair=(1, 2), d={'k': [1, 2]}['k']):\n  pass\n"
      << "" << QStringList{} << "";
  QTest::newRow("crlf and continuation") << "x = 1 + \\\r\n    2\r\ndef f(df,\r\n      a=1):\r\n    pass\r\n"
                                         << "f" << QStringList{"a"} << "f";
}

void TestSnippetHelper::signature_cases() {
  QFETCH(QString, code);
  QFETCH(QString, func);
  QFETCH(QStringList, names);
  QFETCH(QString, title);
  const SnippetMeta m = SnippetHelper::get_snippet_meta(std::nullopt, code);
  QCOMPARE(m.last_func_name, func);
  QStringList got;
  for (const auto& p : m.params) got << p.name;
  QCOMPARE(got, names);
  if (!func.isEmpty()) QCOMPARE(m.name_for_users, title);
}

void TestSnippetHelper::literal_parse_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QVariant>("value");
  QTest::newRow("none") << "None" << true << QVariant();
  QTest::newRow("true") << "True" << true << QVariant(true);
  QTest::newRow("int") << "-42" << true << QVariant(qint64(-42));
  QTest::newRow("underscore int") << "1_000" << true << QVariant(qint64(1000));
  QTest::newRow("hex") << "0x1F" << true << QVariant(qint64(31));
  QTest::newRow("float") << "2.5e3" << true << QVariant(2500.0);
  QTest::newRow("point float") << ".5" << true << QVariant(0.5);
  QTest::newRow("escapes") << R"('a\'b\n\x41\u00e9')" << true << QVariant(QString("a'b\nA\u00e9"));
  QTest::newRow("raw") << R"(r'\d+')" << true << QVariant(QString("\\d+"));
  QTest::newRow("adjacent") << R"('a' "b")" << true << QVariant(QString("ab"));
  QTest::newRow("tuple") << "(1, 'x',)" << true << QVariant(QVariantList{qint64(1), "x"});
  QTest::newRow("nested list") << "[[1], []]" << true
                               << QVariant(QVariantList{QVariantList{qint64(1)}, QVariantList{}});
  QTest::newRow("name") << "foo" << false << QVariant();
  QTest::newRow("call") << "int('3')" << false << QVariant();
  QTest::newRow("expression") << "1 + 2" << false << QVariant();
  QTest::newRow("bytes") << "b'x'" << false << QVariant();
  QTest::newRow("huge int") << "99999999999999999999999" << false << QVariant();
  QTest::newRow("unterminated") << "'abc" << false << QVariant();
  QTest::newRow("dict") << "{'a': 1}" << false << QVariant();
  QTest::newRow("leading zero") << "007" << false << QVariant();
}

void TestSnippetHelper::literal_parse() {
  QFETCH(QString, text);
  QFETCH(bool, ok);
  QFETCH(QVariant, value);
  QString err;
  const auto v = PythonLiteral::parse(text, &err);
  QCOMPARE(v.has_value(), ok);
  if (ok)
    QCOMPARE(*v, value);
  else
    QVERIFY(!err.isEmpty());
}

void TestSnippetHelper::literal_round_trip() {
  const QVariantList cases{QVariant(),
                           true,
                           qint64(-7),
                           100.0,
                           1e-5,
                           1e16,
                           QString("it's \\ \"x\"\n\t\x01 \u2028 end"),
                           QVariantList{qint64(1), "a", QVariant(), 2.5}};
  for (const QVariant& c : cases) {
    const QString lit = PythonLiteral::to_literal(c);
    QVERIFY2(!lit.contains(u'\n') && !lit.contains(QChar(0x2028)), qPrintable(lit));
    const auto back = PythonLiteral::parse(lit);
    QVERIFY2(back.has_value(), qPrintable(lit));
    QCOMPARE(*back, c);
  }
  QCOMPARE(PythonLiteral::to_literal(100.0), QString("100.0"));
  QCOMPARE(PythonLiteral::to_literal(QString("a'b")), QString(R"('a\'b')"));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, PythonLiteral::to_literal(std::nan("")));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, PythonLiteral::to_literal(QVariantMap{{"a", 1}}));
}

void TestSnippetHelper::assigner() {
  const SnippetMeta m = SnippetHelper::get_snippet_meta(std::nullopt, QString::fromUtf8(kTrim));
  OrderedMap values{{"side", "left"}, {"extra", 3}, {"columns", QStringList{"a", "b'c"}}, {"ratio", 1.0}};
  Step step(StepType::RUN_SNIPPET, {{StepParam::SNIPPET_PARAMS, QVariant::fromValue(values)}});
  QCOMPARE(SnippetHelper::get_snippet_params_assigner(step, m),
           QString("columns = ['a', 'b\\'c']\nside = 'left'\nratio = 1.0\nextra = 3"));
  QCOMPARE(SnippetHelper::get_snippet_params_assigner(step, m, 8, false, true),
           QString("        columns=['a', 'b\\'c'],\n        side='left',\n        ratio=1.0,\n        extra=3,"));
  Step empty(StepType::RUN_SNIPPET, {});
  QCOMPARE(SnippetHelper::get_snippet_params_assigner(empty, m), QString());
}

void TestSnippetHelper::assigner_refuses_unsafe_input() {
  const SnippetMeta m = SnippetHelper::get_snippet_meta(std::nullopt, QString::fromUtf8(kTrim));
  // A value that tries to end the literal and run code stays one string literal.
  OrderedMap attack{{"side", "x'); import os; os.system('rm -rf ~'); ('"}};
  Step s1(StepType::RUN_SNIPPET, {{StepParam::SNIPPET_PARAMS, QVariant::fromValue(attack)}});
  const QString line = SnippetHelper::get_snippet_params_assigner(s1, m);
  const auto back = PythonLiteral::parse(line.mid(QString("side = ").size()));
  QVERIFY(back.has_value());
  QCOMPARE(back->toString(), attack.value("side").toString());
  // Names become code, so only identifiers are accepted.
  for (const QString& bad : {QString("a=1;import os;b"), QString("class"), QString("x y"), QString("")}) {
    OrderedMap v{{bad, 1}};
    Step s(StepType::RUN_SNIPPET, {{StepParam::SNIPPET_PARAMS, QVariant::fromValue(v)}});
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, SnippetHelper::get_snippet_params_assigner(s, m));
  }
  Step s3(StepType::RUN_SNIPPET, {{StepParam::SNIPPET_PARAMS, QVariant::fromValue(OrderedMap{{"ratio", qInf()}})}});
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, SnippetHelper::get_snippet_params_assigner(s3, m));
}

void TestSnippetHelper::library_folders() {
  const QString root = tavrix_test::temp_dir("snippets");
  QVERIFY(QDir(root).mkpath("text"));
  QVERIFY(QDir(root).mkpath("numbers"));
  write_file(root + "/top_level.py", "def f(df):\n    return df\n");
  write_file(root + "/text/trim.py", kTrim);
  write_file(root + "/text/_private.py", "def f(df):\n    return df\n");
  write_file(root + "/text/new_snippet_template.py", "def f(df):\n    return df\n");
  write_file(root + "/text/broken.py", "def f(df, a=oops):\n    return df\n");
  write_file(root + "/text/notes.txt", "not a snippet");
  write_file(root + "/numbers/scale.py", "def scale(df, factor=2.0):\n    return df\n");

  const auto cats = SnippetHelper::generate_snippets_for_root_dir(root, true);
  QCOMPARE(cats.size(), 2);
  QCOMPARE(cats[0].first, QString("numbers"));
  QCOMPARE(cats[1].first, QString("text"));
  QCOMPARE(cats[1].second.size(), 2);
  QCOMPARE(cats[1].second[0].snippet_path, QDir(root).absoluteFilePath("text/broken.py"));
  QVERIFY(cats[1].second[0].last_func_name.isEmpty());
  QCOMPARE(cats[1].second[1].last_func_name, QString("trim_whitespace"));
  QCOMPARE(cats[1].second[1].category, QString("text"));
  QVERIFY(cats[1].second[1].system_snippet);

  const auto own = SnippetHelper::generate_snippets_for_dir(root, false);
  QCOMPARE(own.size(), 1);
  QCOMPARE(own[0].name_for_users, QString("top_level"));  // no docstring: the file stem
  QVERIFY(!own[0].system_snippet);
  QVERIFY(SnippetHelper::generate_snippets_for_root_dir(root + "/missing", false).isEmpty());
  QVERIFY_THROWS_EXCEPTION(Error, SnippetHelper::get_snippet_meta(root + "/missing.py"));
}

void TestSnippetHelper::truncated_and_mangled_sources() {
  // Every prefix of a snippet, and copies with characters swapped for quotes and brackets, scan without a
  // crash or an exception; a result either names a function or gives a reason.
  const QString src = QString::fromUtf8(kTrim);
  const QString noise = "'\"()[]{}#\\\n:=,";
  quint32 seed = 7;
  auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 400; ++i) {
    QString code = src.left(i * src.size() / 400);
    if (i % 2) {
      code = src;
      for (int k = 0; k < 3; ++k)
        code[static_cast<qsizetype>(next() % static_cast<quint32>(code.size()))] =
            noise[static_cast<qsizetype>(next() % static_cast<quint32>(noise.size()))];
    }
    const SnippetMeta m = SnippetHelper::get_snippet_meta(std::nullopt, code);
    QVERIFY(!m.last_func_name.isEmpty() || !m.short_desc.isEmpty());
  }
}

QTEST_GUILESS_MAIN(TestSnippetHelper)
#include "tst_snippet_helper.moc"
