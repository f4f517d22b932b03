#include <QtTest>

#include "settings/ini_text.h"
#include "tavrixcore/core_def/errors.h"

class TestIniText : public QObject {
  Q_OBJECT

 private slots:
  // Each row reads one text and asks for one value; "!" in expected means the text is unreadable.
  void read_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");  // "<none>" for no value
    QTest::newRow("entry") << "[s]\nk = v\n"
                           << "s"
                           << "k"
                           << "v";
    QTest::newRow("colon") << "[s]\nk: v\n"
                           << "s"
                           << "k"
                           << "v";
    QTest::newRow("value trimmed, inner blanks kept") << "[s]\nk =   a b  \n"
                                                      << "s"
                                                      << "k"
                                                      << "a b";
    QTest::newRow("first delimiter splits") << "[s]\nk = a=b:c\n"
                                            << "s"
                                            << "k"
                                            << "a=b:c";
    QTest::newRow("empty value") << "[s]\nk =\n"
                                 << "s"
                                 << "k"
                                 << "";
    QTest::newRow("key in capitals") << "[s]\nACCESS_KEY = v\n"
                                     << "s"
                                     << "access_key"
                                     << "v";
    QTest::newRow("asked in capitals") << "[s]\naccess_key = v\n"
                                       << "s"
                                       << "Access_Key"
                                       << "v";
    QTest::newRow("section name is exact") << "[Add_Cloud_Config]\nk = v\n"
                                           << "add_cloud_config"
                                           << "k"
                                           << "<none>";
    QTest::newRow("comments") << "# c\n; c\n[s]\n  # indented c\nk = v\n"
                              << "s"
                              << "k"
                              << "v";
    QTest::newRow("missing key") << "[s]\nk = v\n"
                                 << "s"
                                 << "other"
                                 << "<none>";
    QTest::newRow("missing section") << "[s]\nk = v\n"
                                     << "t"
                                     << "k"
                                     << "<none>";
    QTest::newRow("DEFAULT lends") << "[DEFAULT]\nk = d\n[s]\nx = 1\n"
                                   << "s"
                                   << "k"
                                   << "d";
    QTest::newRow("own key wins over DEFAULT") << "[DEFAULT]\nk = d\n[s]\nk = own\n"
                                               << "s"
                                               << "k"
                                               << "own";
    QTest::newRow("DEFAULT is not a section") << "[DEFAULT]\nk = d\n"
                                              << "DEFAULT"
                                              << "k"
                                              << "<none>";
    QTest::newRow("indented line continues") << "[s]\nk = a\n  b\n"
                                             << "s"
                                             << "k"
                                             << "a\nb";
    QTest::newRow("CRLF") << "[s]\r\nk = v\r\n"
                          << "s"
                          << "k"
                          << "v";
    QTest::newRow("repeated key") << "[s]\nk = 1\nk = 2\n"
                                  << "s"
                                  << "k"
                                  << "!";
    QTest::newRow("repeated key, other case") << "[s]\nk = 1\nK = 2\n"
                                              << "s"
                                              << "k"
                                              << "!";
    QTest::newRow("repeated section") << "[s]\na = 1\n[s]\nb = 2\n"
                                      << "s"
                                      << "a"
                                      << "!";
    QTest::newRow("repeated DEFAULT") << "[DEFAULT]\na = 1\n[DEFAULT]\nb = 2\n[s]\n"
                                      << "s"
                                      << "a"
                                      << "!";
    QTest::newRow("entry before the first header") << "k = v\n[s]\nx = 1\n"
                                                   << "s"
                                                   << "x"
                                                   << "!";
    QTest::newRow("neither header nor entry") << "[s]\njust words\n"
                                              << "s"
                                              << "k"
                                              << "!";
    QTest::newRow("entry without key") << "[s]\n= v\n"
                                       << "s"
                                       << "k"
                                       << "!";
    QTest::newRow("unclosed header") << "[s\nk = v\n"
                                     << "s"
                                     << "k"
                                     << "!";
  }
  void read() {
    QFETCH(QString, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    if (expected == u'!') {
      QVERIFY_THROWS_EXCEPTION(tavrixcore::InvalidInputError, IniText::parse(text));
      return;
    }
    const auto value = IniText::parse(text).value(section, key);
    QCOMPARE(value.value_or(QStringLiteral("<none>")), expected);
  }

  void sections_in_order_without_default() {
    const IniText ini = IniText::parse(QStringLiteral("[b]\n[DEFAULT]\n[a]\n"));
    QCOMPARE(ini.sections(), (QStringList{"b", "a"}));
    QVERIFY(IniText::parse({}).sections().isEmpty());
    QVERIFY(IniText::parse(QStringLiteral("\n# only a comment\n")).sections().isEmpty());
  }

  // The refusal names the line, never what the line holds: the text can carry a secret key.
  void refusal_names_the_line_not_the_value() {
    try {
      IniText::parse(QStringLiteral("[s]\nsecret_key = TopSecret1\nsecret_key = TopSecret2\n"));
      QFAIL("a repeated key was read");
    } catch (const tavrixcore::InvalidInputError& e) {
      QVERIFY2(e.message().contains(QStringLiteral("line 3")), qPrintable(e.message()));
      QVERIFY(!e.message().contains(QStringLiteral("TopSecret")));
    }
    try {
      IniText::parse(QStringLiteral("[s]\nTopSecret1\n"));
      QFAIL("a bare line was read");
    } catch (const tavrixcore::InvalidInputError& e) {
      QVERIFY(e.message().contains(QStringLiteral("line 2")));
      QVERIFY(!e.message().contains(QStringLiteral("TopSecret")));
    }
  }
};

QTEST_MAIN(TestIniText)
#include "tst_ini_text.moc"
