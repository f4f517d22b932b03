// The reader of the build-model dialog's extra parameter texts: every literal form it takes, what it refuses,
// and how tuples, sets, complex numbers, byte strings and non-text keys come out.
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "dialogs/literal_map_reader.h"
#include "tavrixcore/core_def/errors.h"

namespace {

// QJsonObject keeps its keys sorted, so an expected text lists them alphabetically whatever their
// order in the input: n_iter before custom_grid comes out as custom_grid first. Compact mode
// writes no blanks or line breaks.
QString json_of(const QVariantMap& map) {
  return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

// The map itself counts as the first level, so only levels - 1 lists go inside it: nested(3) gives
// {'a': [[]]}.
QString nested(int levels) {
  return QStringLiteral("{'a': ") + QString(levels - 1, QLatin1Char('[')) + QString(levels - 1, QLatin1Char(']')) +
         QStringLiteral("}");
}

}  // namespace

// Each _data slot fills a table and Qt Test runs the slot of the same name once per row. One table
// pairs accepted texts with the JSON they must turn into, the other holds texts that must throw;
// several rows sit on both sides of one rule, so a change to the reader usually concerns both
// tables.
class TestLiteralMapReader : public QObject {
  Q_OBJECT

 private slots:
  void reads_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("json");
    QTest::newRow("empty map") << "{}"
                               << "{}";
    QTest::newRow("double quotes") << "{\"fold\": 5}"
                                   << "{\"fold\":5}";
    QTest::newRow("single quotes") << "{'fold': 5}"
                                   << "{\"fold\":5}";
    QTest::newRow("leading blanks, trailing lines") << " \t{'a': 1}\n\n"
                                                    << "{\"a\":1}";
    QTest::newRow("nested across lines")
        << "{\n  \"n_iter\": 50,\n  \"custom_grid\": {\n    \"learning_rate\": [0.5, 0.5]\n  }\n}"
        << "{\"custom_grid\":{\"learning_rate\":[0.5,0.5]},\"n_iter\":50}";
    QTest::newRow("constants") << "{'a': True, 'b': False, 'c': None}"
                               << "{\"a\":true,\"b\":false,\"c\":null}";
    QTest::newRow("tuple as list") << "{'t': (1, 'x')}"
                                   << "{\"t\":[1,\"x\"]}";
    QTest::newRow("one-element tuple") << "{'t': (1,)}"
                                       << "{\"t\":[1]}";
    QTest::newRow("empty tuple") << "{'t': ()}"
                                 << "{\"t\":[]}";
    // The comma makes the tuple, not the parentheses: (1) is the number 1, while (1,) above is a
    // list of one.
    QTest::newRow("parenthesised value") << "{'t': (1)}"
                                         << "{\"t\":1}";
    QTest::newRow("set as list") << "{'s': {1, 2}}"
                                 << "{\"s\":[1,2]}";
    // Since {} already means an empty map, an empty set can only be written as this call. It is a
    // narrow exception: set([1]) and dict() are in the refused table.
    QTest::newRow("empty set") << "{'s': set()}"
                               << "{\"s\":[]}";
    QTest::newRow("adjacent strings") << "{'s': 'ab' \"cd\"}"
                                      << "{\"s\":\"abcd\"}";
    QTest::newRow("escapes") << "{'s': 'a\\tb\\n\\x41\\u00e9\\'\\\\'}"
                             << "{\"s\":\"a\\tb\\nAé'\\\\\"}";
    // With the r prefix the backslash and the t stay two characters, which JSON shows as a doubled
    // backslash.
    QTest::newRow("raw string") << "{'s': r'a\\tb'}"
                                << "{\"s\":\"a\\\\tb\"}";
    QTest::newRow("triple quoted") << "{'s': '''one\ntwo'''}"
                                   << "{\"s\":\"one\\ntwo\"}";
    QTest::newRow("byte string as literal text") << "{'b': b'ab'}"
                                                 << "{\"b\":\"b'ab'\"}";
    // An underscore may follow the prefix directly: 0x_ff is 255, 0o17 is 15 and 0b1_01 is binary
    // 101, so 5.
    QTest::newRow("prefixed integers") << "{'x': 0x_ff, 'o': 0o17, 'b': 0b1_01}"
                                       << "{\"b\":5,\"o\":15,\"x\":255}";
    QTest::newRow("underscores") << "{'n': 1_000_000}"
                                 << "{\"n\":1000000}";
    QTest::newRow("decimals") << "{'a': 1.5, 'b': .5, 'c': 1e3, 'd': 2.5E-1}"
                              << "{\"a\":1.5,\"b\":0.5,\"c\":1000,\"d\":0.25}";
    QTest::newRow("signs") << "{'a': -1, 'b': +2.5}"
                           << "{\"a\":-1,\"b\":2.5}";
    // A sum is accepted only when it joins a real and an imaginary part; 1 + 2 is refused below. A
    // lone imaginary part is written without parentheses, a pair with them.
    QTest::newRow("complex as literal text") << "{'c': 1+2j, 'd': 3j, 'e': -1.5-2j}"
                                             << "{\"c\":\"(1+2j)\",\"d\":\"3j\",\"e\":\"(-1.5-2j)\"}";
    QTest::newRow("comments") << "{ # setup\n 'fold': 5, # folds\n}"
                              << "{\"fold\":5}";
    QTest::newRow("trailing commas") << "{'a': [1, 2,], 'b': (3, 4,),}"
                                     << "{\"a\":[1,2],\"b\":[3,4]}";
    // The JSON column stays empty because reads() checks this row key by key. 1 and True must
    // remain two entries, told apart by their literal text.
    QTest::newRow("non-text keys as literal text")
        << "{1: 'a', 2.5: 'b', None: 'c', True: 'd', (1, 'x'): 'e'}" << QString();
    QTest::newRow("last of repeated keys wins") << "{'a': 1, 'a': 2}"
                                                << "{\"a\":2}";
    // The deepest nesting accepted; 101 levels is the first depth in the refused table.
    QTest::newRow("100 levels") << nested(100) << QString();
  }
  void reads() {
    QFETCH(QString, text);
    QFETCH(QString, json);
    const QVariantMap map = LiteralMapReader::read_map(text);
    // The tag must match the row's name exactly. After a rename the row would fall through to the
    // empty-JSON return below and pass with no key checked.
    if (QByteArray(QTest::currentDataTag()) == "non-text keys as literal text") {
      QCOMPARE(map.value("1").toString(), QString("a"));
      QCOMPARE(map.value("2.5").toString(), QString("b"));
      QCOMPARE(map.value("None").toString(), QString("c"));
      QCOMPARE(map.value("True").toString(), QString("d"));
      QCOMPARE(map.value("(1, 'x')").toString(), QString("e"));
      return;
    }
    if (json.isEmpty()) return;  // reads without failing
    QCOMPARE(json_of(map), json);
  }

  // JSON text can't tell 5 from 5.0, so the variant types are checked directly. The 24-digit
  // number is beyond 64 bits, and a double would lose digits, so its text must come back whole.
  void keeps_types() {
    const QVariantMap map = LiteralMapReader::read_map("{'i': 5, 'f': 5.0, 'big': 123456789012345678901234}");
    QCOMPARE(map.value("i").typeId(), QMetaType::LongLong);
    QCOMPARE(map.value("f").typeId(), QMetaType::Double);
    QCOMPARE(map.value("big").toString(), QString("123456789012345678901234"));
  }

  void refuses_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("lower-case true") << "{'a': true}";
    QTest::newRow("inf") << "{'a': inf}";
    QTest::newRow("call") << "{'a': dict()}";
    QTest::newRow("set with a value") << "{'a': set([1])}";
    QTest::newRow("list key") << "{[1]: 2}";
    QTest::newRow("map key") << "{{}: 2}";
    // A tuple can be a key only if everything in it can: (1, 'x') is accepted above, but the list
    // in here spoils it.
    QTest::newRow("tuple key holding a list") << "{(1, [2]): 3}";
    QTest::newRow("top-level list") << "[1, 2]";
    QTest::newRow("top-level number") << "5";
    QTest::newRow("top-level text") << "'a'";
    QTest::newRow("top-level tuple of maps") << "{}, {}";
    QTest::newRow("blanks only") << "   ";
    QTest::newRow("unquoted key") << "{fold: 5}";
    QTest::newRow("operator") << "{'a': 1 * 2}";
    QTest::newRow("two reals added") << "{'a': 1 + 2}";
    QTest::newRow("double sign") << "{'a': --1}";
    QTest::newRow("index") << "{'a': [1][0]}";
    QTest::newRow("f-string") << "{'a': f'x'}";
    QTest::newRow("text and bytes joined") << "{'a': 'x' b'y'}";
    // C++ turns \n into a real line break here, which only the triple-quoted form may contain.
    QTest::newRow("line break in a string") << "{'a': 'x\ny'}";
    QTest::newRow("unterminated") << "{'a': 1";
    QTest::newRow("double underscore") << "{'a': 1__0}";
    QTest::newRow("leading zero") << "{'a': 012}";
    QTest::newRow("101 levels") << nested(101);
  }
  void refuses() {
    QFETCH(QString, text);
    // Only InvalidInputError or a type derived from it passes; a different exception fails the row
    // just as a normal return does.
    QVERIFY_THROWS_EXCEPTION(tavrixcore::InvalidInputError, LiteralMapReader::read_map(text));
  }
};

// The reader needs no widgets, so a core application without a window system is enough.
QTEST_GUILESS_MAIN(TestLiteralMapReader)
#include "tst_literal_map_reader.moc"
