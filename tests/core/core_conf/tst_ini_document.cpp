#include <QtTest>

#include "tavrixcore/core_conf/ini_document.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;

class TestIniDocument : public QObject {
  Q_OBJECT
 private slots:
  void parse_values_data();
  void parse_values();
  void malformed_lines_are_kept_and_reported_data();
  void malformed_lines_are_kept_and_reported();
  void save_round_trip_keeps_order_comments_and_values();
  void set_values_read_back_data();
  void set_values_read_back();
  void set_rejects_keys_that_would_not_read_back_data();
  void set_rejects_keys_that_would_not_read_back();
  void new_key_goes_after_last_entry_of_its_section();
};

// Each row: document text, section, key, expected value (null = missing).
void TestIniDocument::parse_values_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("section");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("expected");
  const QString base = QStringLiteral("[a]\nx = 1\ny: two words \n\n[b]\nx=3\n");
  QTest::newRow("equals") << base << "a"
                          << "x"
                          << "1";
  QTest::newRow("colon, trimmed") << base << "a"
                                  << "y"
                                  << "two words";
  QTest::newRow("no spaces") << base << "b"
                             << "x"
                             << "3";
  QTest::newRow("missing key") << base << "a"
                               << "z" << QString();
  QTest::newRow("missing section") << base << "c"
                                   << "x" << QString();
  QTest::newRow("key case-insensitive") << base << "a"
                                        << "X"
                                        << "1";
  QTest::newRow("section case-sensitive") << base << "A"
                                          << "x" << QString();
  QTest::newRow("first separator wins") << "[a]\nurl = http://h:1/p=q\n"
                                        << "a"
                                        << "url"
                                        << "http://h:1/p=q";
  QTest::newRow("colon before equals") << "[a]\nk: v=w\n"
                                       << "a"
                                       << "k"
                                       << "v=w";
  QTest::newRow("empty value") << "[a]\nk =\n"
                               << "a"
                               << "k"
                               << "";
  QTest::newRow("percent kept raw") << "[a]\nk = 100%%\n"
                                    << "a"
                                    << "k"
                                    << "100%%";
  QTest::newRow("CRLF") << "[a]\r\nk = v\r\n"
                        << "a"
                        << "k"
                        << "v";
  QTest::newRow("BOM") << QStringLiteral("\uFEFF[a]\nk = v\n") << "a"
                       << "k"
                       << "v";
  QTest::newRow("continuation") << "[a]\nk = one\n  two\n\tthree\nz = 1\n"
                                << "a"
                                << "k"
                                << "one\ntwo\nthree";
  QTest::newRow("blank line ends value") << "[a]\nk = one\n\n  [b]\n"
                                         << "a"
                                         << "k"
                                         << "one";
  QTest::newRow("repeated key, last wins") << "[a]\nk = 1\nk = 2\n"
                                           << "a"
                                           << "k"
                                           << "2";
  QTest::newRow("repeated section merged") << "[a]\nk = 1\n[b]\n[a]\nm = 2\n"
                                           << "a"
                                           << "m"
                                           << "2";
  QTest::newRow("key after broken header not in section before") << "[a]\nk = 1\n[b ; note\nm = 2\n"
                                                                 << "a"
                                                                 << "m" << QString();
  QTest::newRow("valid header after broken one") << "[a]\n[b\nm = 2\n[c]\nm = 3\n"
                                                 << "c"
                                                 << "m"
                                                 << "3";
  QTest::newRow("comment not a key") << "[a]\n# k = 1\n; k = 2\n"
                                     << "a"
                                     << "k" << QString();
  QTest::newRow("inline text after value is value") << "[a]\nk = 1 # not a comment\n"
                                                    << "a"
                                                    << "k"
                                                    << "1 # not a comment";
  QTest::newRow("unicode") << QStringLiteral("[a]\nk = Zürich ✓\n") << "a"
                           << "k" << QStringLiteral("Zürich ✓");
}

void TestIniDocument::parse_values() {
  QFETCH(QString, text);
  QFETCH(QString, section);
  QFETCH(QString, key);
  QFETCH(QString, expected);
  const IniDocument doc = IniDocument::parse(text);
  const auto v = doc.value(section, key);
  if (expected.isNull()) {
    QVERIFY2(!v.has_value(), qPrintable(v.value_or(QString())));
    QVERIFY(!doc.has_key(section, key));
  } else {
    QVERIFY(v.has_value());
    QCOMPARE(*v, expected);
    QVERIFY(doc.has_key(section, key));
  }
}

void TestIniDocument::malformed_lines_are_kept_and_reported_data() {
  QTest::addColumn<QString>("bad_line");
  QTest::addColumn<QString>("why");
  QTest::addColumn<bool>("is_header");  // keys after a broken header belong to no known section
  QTest::newRow("no separator") << "just words"
                                << "not a key = value line" << false;
  QTest::newRow("empty key") << "= value"
                             << "empty key" << false;
  QTest::newRow("unclosed header") << "[broken"
                                   << "malformed section header" << true;
  QTest::newRow("empty header") << "[]"
                                << "malformed section header" << true;
  QTest::newRow("blank header") << "[  ]"
                                << "empty section name" << true;
}

void TestIniDocument::malformed_lines_are_kept_and_reported() {
  QFETCH(QString, bad_line);
  QFETCH(QString, why);
  QFETCH(bool, is_header);
  const QString text = QStringLiteral("[a]\nk = 1\n%1\nm = 2\n").arg(bad_line);
  const IniDocument doc = IniDocument::parse(text);
  QCOMPARE(doc.parse_errors().size(), is_header ? 2 : 1);
  QVERIFY2(doc.parse_errors().first().startsWith(QStringLiteral("line 3: ") + why),
           qPrintable(doc.parse_errors().first()));
  QCOMPARE(doc.value("a", "k").value_or("?"), QStringLiteral("1"));
  QCOMPARE(doc.value("a", "m").value_or("?"), is_header ? QStringLiteral("?") : QStringLiteral("2"));
  // Saving keeps every line as it stands.
  QVERIFY(doc.to_text().contains(QStringLiteral("\n") + bad_line + QStringLiteral("\nm = 2\n")));
  QCOMPARE(IniDocument::parse(doc.to_text()).to_text(), doc.to_text());
}

void TestIniDocument::save_round_trip_keeps_order_comments_and_values() {
  const QString text = QStringLiteral(
      "# top comment\n"
      "[network]\n"
      "; proxy settings\n"
      "proxy_host = example.org\n"
      "proxy_custom_ssh = ProxyCommand nc -x h:%%p %%h\n"
      "\n"
      "[logging]\n"
      "debug_mode = True\n"
      "multi = a\n"
      "\tb\n");
  const IniDocument doc = IniDocument::parse(text);
  QVERIFY(doc.parse_errors().isEmpty());
  QCOMPARE(doc.sections(), (QStringList{"network", "logging"}));
  QCOMPARE(doc.keys("network"), (QStringList{"proxy_host", "proxy_custom_ssh"}));
  const QString saved = doc.to_text();
  QVERIFY(saved.startsWith(QStringLiteral("# top comment\n[network]\n; proxy settings\n")));
  const IniDocument again = IniDocument::parse(saved);
  QCOMPARE(again.to_text(), saved);
  QCOMPARE(again.value("network", "proxy_custom_ssh").value_or("?"), QStringLiteral("ProxyCommand nc -x h:%%p %%h"));
  QCOMPARE(again.value("logging", "multi").value_or("?"), QStringLiteral("a\nb"));
}

void TestIniDocument::set_values_read_back_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("reads_back");
  QTest::newRow("plain") << "text"
                         << "text";
  QTest::newRow("empty") << ""
                         << "";
  QTest::newRow("separators inside") << "a=b:c"
                                     << "a=b:c";
  QTest::newRow("looks like header") << "[x]"
                                     << "[x]";
  QTest::newRow("looks like comment") << "# no"
                                      << "# no";
  QTest::newRow("json") << R"([{"k": "v=1"}])"
                        << R"([{"k": "v=1"}])";
  QTest::newRow("multi-line") << "a\nb\nc"
                              << "a\nb\nc";
  QTest::newRow("multi-line with empty line") << "a\n\nc"
                                              << "a\n\nc";
  QTest::newRow("surrounding blanks trimmed") << "  v  "
                                              << "v";
  QTest::newRow("CR line ends") << "a\r\nb"
                                << "a\nb";
}

void TestIniDocument::set_values_read_back() {
  QFETCH(QString, value);
  QFETCH(QString, reads_back);
  IniDocument doc;
  doc.set("s", "k", value);
  doc.set("s", "after", "z");
  const IniDocument again = IniDocument::parse(doc.to_text());
  QVERIFY2(again.parse_errors().isEmpty(), qPrintable(again.parse_errors().join(";")));
  QCOMPARE(again.value("s", "k").value_or("?"), reads_back);
  QCOMPARE(doc.value("s", "k").value_or("?"), reads_back);
  QCOMPARE(again.value("s", "after").value_or("?"), QStringLiteral("z"));
}

void TestIniDocument::set_rejects_keys_that_would_not_read_back_data() {
  QTest::addColumn<QString>("section");
  QTest::addColumn<QString>("key");
  QTest::newRow("empty key") << "s"
                             << "";
  QTest::newRow("equals in key") << "s"
                                 << "a=b";
  QTest::newRow("colon in key") << "s"
                                << "a:b";
  QTest::newRow("line break in key") << "s"
                                     << "a\nb";
  QTest::newRow("comment key") << "s"
                               << "#k";
  QTest::newRow("padded key") << "s"
                              << " k";
  QTest::newRow("bracket in section") << "a]b"
                                      << "k";
  QTest::newRow("empty section") << ""
                                 << "k";
}

void TestIniDocument::set_rejects_keys_that_would_not_read_back() {
  QFETCH(QString, section);
  QFETCH(QString, key);
  IniDocument doc;
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, doc.set(section, key, "v"));
  QVERIFY(doc.is_empty());
}

void TestIniDocument::new_key_goes_after_last_entry_of_its_section() {
  IniDocument doc = IniDocument::parse("[a]\nk = 1\n\n[b]\nm = 2\n");
  doc.set("a", "n", "3");
  doc.set("c", "o", "4");
  QCOMPARE(doc.to_text(), QStringLiteral("[a]\nk = 1\nn = 3\n\n[b]\nm = 2\n\n[c]\no = 4\n"));
  QVERIFY(doc.remove_key("a", "k"));
  QVERIFY(!doc.remove_key("a", "k"));
  QCOMPARE(doc.keys("a"), QStringList{"n"});
}

QTEST_GUILESS_MAIN(TestIniDocument)
#include "tst_ini_document.moc"
