/*
 * Checks the expression, Python and SQL highlighters and the two code editors built on them.
 * Colours are tested as text: a sample is highlighted in a document, the formats are read back as
 * one letter per character, and that string is compared with the expected one from the table.
 * Because letters are derived from the look of a style, the expected string is first passed
 * through the same mapping, so styles with equal looks do not cause a mismatch. The highlighters
 * take their colours from the global dark mode flag when they are built, so the flag must be set
 * before construction.
 */
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>
#include <functional>
#include <memory>

#include "foundation/app_state.h"
#include "widgets/tvx_code_text_edit.h"
#include "widgets/tvx_highlighter.h"
#include "widgets/tvx_python_highlighter.h"
#include "widgets/tvx_sql_highlighter.h"
#include "widgets/tvx_sql_text_edit.h"

namespace {

using Letters = QList<QPair<QChar, QString>>;  // one letter per style name; '.' is no format

// The order counts: when two styles look alike, the letter listed first stands for both.
const Letters kExpressionLetters{{'c', "tvx_column"},         {'s', "string"}, {'n', "numbers"},
                                 {'o', "operator"},           {'b', "brace"},  {'f', "tvx_formula"},
                                 {'m', "tvx_missing_element"}};
// In the light theme "self" and "keyword" are both plain green, so an expected 'e' is compared as
// 'k'.
const Letters kPythonLetters{{'k', "keyword"}, {'o', "operator"}, {'b', "brace"}, {'d', "defclass"}, {'s', "string"},
                             {'S', "string2"}, {'#', "comment"},  {'e', "self"},  {'n', "numbers"}};
const Letters kSqlLetters{{'k', "keyword"}, {'o', "operator"}, {'b', "brace"},  {'s', "string"},
                          {'S', "string2"}, {'n', "numbers"},  {'#', "comment"}};

// Compares just what the styles vary here: text colour, italic, and bold or not. Two weights other
// than Bold count as equal.
bool same_look(const QTextCharFormat& a, const QTextCharFormat& b) {
  return a.foreground().color() == b.foreground().color() && a.fontItalic() == b.fontItalic() &&
         (a.fontWeight() == QFont::Bold) == (b.fontWeight() == QFont::Bold);
}

// Letter of the first style that looks like the format: styles that share a look read as one letter.
QChar letter_of(const RuleHighlighter& h, const Letters& letters, const QTextCharFormat& format) {
  for (const auto& [letter, name] : letters)
    if (same_look(h.STYLES.value(name), format)) return letter;
  // No expected string contains '?', so a format that matches none of the listed styles shows up
  // as a mismatch.
  return '?';
}

// Per-character letters of a highlighted document, lines joined by "\n".
QString coloured(const QTextDocument& doc, const RuleHighlighter& h, const Letters& letters) {
  QStringList lines;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    // A block's length includes its line separator, hence the - 1; an empty line gives an empty
    // string.
    QString line(block.length() - 1, '.');
    // A syntax highlighter stores its formats in the block's layout, not in the text's own
    // character formats, so they must be read from there. Where ranges overlap, the later one
    // wins.
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
      for (int i = r.start; i < r.start + r.length && i < line.size(); ++i) line[i] = letter_of(h, letters, r.format);
    lines << line;
  }
  return lines.join('\n');
}

// The expected letters as they look: a style that shares another's look reads as that one's letter.
QString canonical(const QString& expected, const RuleHighlighter& h, const Letters& letters) {
  QString out = expected;
  for (QChar& c : out) {
    // c may change inside this loop, yet it is not replaced twice: letter_of returns the same
    // letter or one earlier in the list, and the letters still to come are later ones. '.' and
    // line breaks match no entry and stay.
    for (const auto& [letter, name] : letters)
      if (letter == c) c = letter_of(h, letters, h.STYLES.value(name));
  }
  return out;
}

using MakeHighlighter = std::function<RuleHighlighter*(QTextDocument*)>;

}  // namespace

class TestHighlighters : public QObject {
  Q_OBJECT

  void check_spans(const MakeHighlighter& make, const Letters& letters) {
    // QFETCH reads the current row of whichever test is running, so this helper serves any test
    // whose table has "text" and "expected" columns.
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QTextDocument doc;
    doc.setPlainText(text);
    RuleHighlighter* h = make(&doc);
    // Colours the document at once; otherwise the first pass would wait for the event loop, which
    // does not run here.
    h->rehighlight();
    QCOMPARE(coloured(doc, *h, letters), canonical(expected, *h, letters));
  }

 private slots:
  // The span tests expect one theme throughout, as the looks that styles share differ between
  // light and dark.
  void initTestCase() { session_state_glbl().is_dark_mode = false; }

  void expression_spans_data() {
    QTest::addColumn<int>("mode");  // 0 filter, 1 formula, 2 formula with ["ABS"], 3 formula with no names
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The reference matches from the first "col[" to the last "]", so the blanks around ">" are
    // 'c' as well; the quoted names and the operator are coloured over it.
    QTest::newRow("greedy column reference")
        << 0 << "col['a'] > col['b']" << QString("cccc") + "sss" + "cco" + "ccccc" + "sss" + "c";
    // The sign is first taken as part of the number -1, then the operator colour replaces it,
    // leaving 'n' on the digit alone.
    QTest::newRow("minus recoloured as operator") << 0 << "x-1"
                                                  << ".on";
    // The string colour does not protect its content: the 1 keeps the number colour and "and" the
    // operator colour. True is coloured like an operator too.
    QTest::newRow("words and digits inside a string") << 0 << "\"a 1 and\" or True"
                                                      << "sssnsooos.oo.oooo";
    QTest::newRow("filter mode has no placeholders or functions")
        << 0 << "___x___ + ABS(1)" << QString("........") + "o" + "...." + "bnb";
    // "ABS(" is coloured including its parenthesis, while "lower" gets nothing. The placeholder is
    // 3 + 8 + 3 = 14 characters, and its digit 1 stays 'm'.
    QTest::newRow("placeholder and upper-case function")
        << 1 << "ABS(___values 1___) + lower(2)" << QString("ffff") + QString(14, 'm') + "b.o......bnb";
    // The match runs from the first "___" to the last: 7 + 2 + 7 = 16 characters, including the
    // comma and blank between the two.
    QTest::newRow("two placeholders, one greedy match") << 1 << "f(___a___, ___b___)"
                                                        << ".b" + QString(16, 'm') + "b";
    QTest::newRow("lone placeholder") << 1 << "___"
                                      << "...";
    // ROUND is upper-case but not in the list, and the blank in "ABS (3)" keeps a listed name from
    // matching.
    QTest::newRow("listed names only, directly before the parenthesis")
        << 2 << "ABS(1) + ROUND(2) + ABS (3)" << QString("ffffnb.o.") + ".....bnb.o." + "....bnb";
    // An empty list is not the same as leaving the argument out: mode 1 colours upper-case names
    // in general, this one colours none.
    QTest::newRow("empty name list colours no function") << 3 << "ABS(1)"
                                                         << "...bnb";
  }

  void expression_spans() {
    QFETCH(int, mode);
    check_spans(
        [mode](QTextDocument* doc) -> RuleHighlighter* {
          if (mode == 0) return new TVXHighlighter(doc, false);
          if (mode == 1) return new TVXHighlighter(doc);
          return new TVXHighlighter(doc, true, mode == 2 ? QStringList{"ABS"} : QStringList{});
        },
        kExpressionLetters);
  }

  void python_spans_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The name after def gets its own style, and self is coloured even as a parameter. The closing
    // colon counts as an operator.
    QTest::newRow("def line") << "def foo(self, x=1):"
                              << "kkk.dddbeeee...onbo";
    // "if" inside the string reads as string text, but digits keep the number colour both in the
    // string and in the comment.
    QTest::newRow("string and comment") << "x = \"if 3\" # note 5" << QString("..o.ssssns.") + "#######n";
    QTest::newRow("class line") << "class Foo: pass"
                                << "kkkkk.dddo.kkkk";
    // With no closing quote the lone quote is still coloured, while the text after it stays plain.
    QTest::newRow("unterminated string") << "s = 'abc"
                                         << "..o.s...";
    // The string carries on from line to line through the block state. Unlike in a string with
    // single quotes, the digit in "still 1" gets the string colour.
    QTest::newRow("triple-quoted string across lines") << "a = \"\"\"doc\nstill 1\nend\"\"\" + 2"
                                                       << "..o.SSSSSS\nSSSSSSS\nSSSSSS.o.n";
    QTest::newRow("one-line triple-quoted string") << "\"\"\"x\"\"\" 1"
                                                   << "SSSSSSS.n";
    // the text between the two strings pairs two quotes, so it is a string too
    QTest::newRow("closing and opening on one line") << "\"\"\"a\nb\"\"\" + \"\"\"c"
                                                     << "SSSS\nSSSSsssSSSS";
  }

  void python_spans() {
    check_spans([](QTextDocument* doc) { return new TVXPythonHighlighter(doc); }, kPythonLetters);
  }

  void python_block_states() {
    QTextDocument doc;
    doc.setPlainText("x = \"\"\"open\n\nmore\nclose\"\"\"\ny = 1");
    TVXPythonHighlighter h(&doc, true);
    h.rehighlight();
    QList<int> states;
    // -1 is Qt's value for a block whose state was never set; here 0 means that no triple-quoted
    // string is open at the end of the line and 1 that one is. The last line has state 1 because
    // it lies inside the string that "close" reopened.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) states << b.userState();
    // The empty line keeps its own state, so the string does not carry over it: "more" is plain again and
    // "close" reopens a string.
    QCOMPARE(states, (QList<int>{1, -1, 0, 1, 1}));
  }

  void sql_spans_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("query with a comment")
        << "SELECT a FROM t WHERE x >= 10 -- top" << QString("kkkkkk...kkkk...kkkkk...oo.nn.") + "######";
    // Keywords match in upper case, in lower case, or with just the first letter of the whole
    // keyword in upper case. So "Order by" is coloured, but "sElect" and "Order By" are not.
    QTest::newRow("three case forms only")
        << "Select select sElect Order by Order By" << QString("kkkkkk.kkkkkk........") + "kkkkkkkk.........";
    // ORDERS, FROM_DATE and INSERT contain ORDER, FROM and IN, but a keyword must stand as a whole
    // word.
    QTest::newRow("words inside longer words") << "ORDERS FROM_DATE INSERT" << QString(23, '.');
    // AND inside the string reads as string text, while 12 keeps the number colour. Double quotes
    // have a style of their own, 'S'.
    QTest::newRow("strings") << "WHERE n = 'a 12 AND' OR \"b\""
                             << "kkkkk...o.sssnnsssss.kk.SSS";
    // After a letter the minus belongs to the number, so "-5" is "nn"; after a parenthesis it is
    // an operator and just the digit is 'n'. Hexadecimal and exponent forms are coloured whole.
    QTest::newRow("signs and numbers") << "x-5 (-5) 0x1F 1e10"
                                       << ".nn.bonb.nnnn.nnnn";
    // The comment wins over the string: from "--" on everything is a comment, the closing quote
    // included.
    QTest::newRow("comment inside a string") << "a = '--x'"
                                             << "..o.s####";
    // Unlike in the Python highlighter, a quote without a partner is not coloured at all.
    QTest::newRow("unterminated string") << "'abc"
                                         << "....";
  }

  void sql_spans() {
    check_spans([](QTextDocument* doc) { return new TVXSQLHighlighter(doc); }, kSqlLetters);
  }

  void empty_lines_keep_their_state() {
    QTextDocument doc;
    doc.setPlainText("a\n\nb");
    auto* h = new TVXSQLHighlighter(&doc);
    // Both highlighters work on the same document, so the -1 checked below shows that neither of
    // them sets a state on an empty line.
    auto* e = new TVXHighlighter(&doc);
    h->rehighlight();
    e->rehighlight();
    QCOMPARE(doc.findBlockByNumber(0).userState(), 0);
    QCOMPARE(doc.findBlockByNumber(1).userState(), -1);
    QVERIFY(doc.findBlockByNumber(1).layout()->formats().isEmpty());
  }

  void theme_colours_data() {
    QTest::addColumn<int>("kind");  // 0 expression, 1 python, 2 sql
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("dark");
    QTest::addColumn<QString>("light");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("bold");
    QTest::newRow("expression operator") << 0 << "operator"
                                         << "lightBlue"
                                         << "Blue" << false << false;
    QTest::newRow("expression column") << 0 << "tvx_column"
                                       << "darkOrange"
                                       << "darkCyan" << false << false;
    QTest::newRow("expression function") << 0 << "tvx_formula"
                                         << "lightBlue"
                                         << "magenta" << false << false;
    QTest::newRow("expression placeholder") << 0 << "tvx_missing_element"
                                            << "red"
                                            << "red" << false << true;
    QTest::newRow("python keyword") << 1 << "keyword"
                                    << "darkOrange"
                                    << "green" << false << false;
    QTest::newRow("python defclass") << 1 << "defclass"
                                     << "gold"
                                     << "darkOrange" << false << false;
    QTest::newRow("python self") << 1 << "self"
                                 << "red"
                                 << "green" << false << false;
    QTest::newRow("python comment") << 1 << "comment"
                                    << "gray"
                                    << "darkCyan" << true << false;
    QTest::newRow("python numbers") << 1 << "numbers"
                                    << "lightBlue"
                                    << "darkBlue" << false << false;
    QTest::newRow("sql keyword") << 2 << "keyword"
                                 << "darkOrange"
                                 << "darkGreen" << false << false;
    QTest::newRow("sql string") << 2 << "string"
                                << "lightGreen"
                                << "red" << false << false;
    QTest::newRow("sql string2") << 2 << "string2"
                                 << "gold"
                                 << "darkOrange" << false << false;
    QTest::newRow("sql comment") << 2 << "comment"
                                 << "gray"
                                 << "darkCyan" << true << false;
  }

  void theme_colours() {
    QFETCH(int, kind);
    QFETCH(QString, style);
    QFETCH(QString, dark);
    QFETCH(QString, light);
    QFETCH(bool, italic);
    QFETCH(bool, bold);
    auto make = [kind](QTextDocument* doc) -> RuleHighlighter* {
      if (kind == 0) return new TVXHighlighter(doc);
      if (kind == 1) return new TVXPythonHighlighter(doc);
      return new TVXSQLHighlighter(doc);
    };
    QTextDocument doc;
    session_state_glbl().is_dark_mode = true;
    // The two highlighters share the document and differ just in the flag at the time they are
    // built; no highlighting is needed, since the test reads STYLES directly.
    RuleHighlighter* dark_h = make(&doc);
    session_state_glbl().is_dark_mode = false;
    RuleHighlighter* light_h = make(&doc);
    // Made in the dark theme, it keeps the dark colours after the switch.
    QCOMPARE(dark_h->STYLES.value(style).foreground().color(), QColor(dark));
    QCOMPARE(light_h->STYLES.value(style).foreground().color(), QColor(light));
    // Italic and bold are checked on the light highlighter alone; the dark one is checked for
    // colour.
    QCOMPARE(light_h->STYLES.value(style).fontItalic(), italic);
    QCOMPARE(light_h->STYLES.value(style).fontWeight() == QFont::Bold, bold);
  }

  // Adding or dropping a rule changes these totals, so they must be updated along with the rule
  // tables. Formula mode has two rules more than filter mode, 27 against 25.
  void rule_counts() {
    QTextDocument doc;
    QCOMPARE(TVXPythonHighlighter(&doc).rules.size(), 85);
    QCOMPARE(TVXSQLHighlighter(&doc).rules.size(), 152);
    QCOMPARE(TVXHighlighter(&doc, false).rules.size(), 25);
    QCOMPARE(TVXHighlighter(&doc, true).rules.size(), 27);
  }

  void format_text_reads_bold_and_italic() {
    const QTextCharFormat f = RuleHighlighter::format_text("Blue", "bold italic");
    QCOMPARE(f.foreground().color(), QColor("blue"));
    QCOMPARE(f.fontWeight(), int(QFont::Bold));
    QVERIFY(f.fontItalic());
    // The second argument may be left out, which gives a format with colour alone.
    QVERIFY(!RuleHighlighter::format_text("red").fontItalic());
  }

  // Cursor positions count characters from the start of the document, with a line break as one.
  // For the first row that is 5 for "if x:", 1 for the break and 4 for the new indentation: 10.
  void code_editor_keys_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");  // -1: end of the text
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expected_cursor");
    const int none = Qt::NoModifier;
    QTest::newRow("Return after if") << "if x:" << -1 << int(Qt::Key_Return) << none << "if x:\n    " << 10;
    // The new line takes the old indentation plus one step: 4 + 4 = 8 blanks, so the cursor is at
    // 15 + 1 + 8 = 24.
    QTest::newRow("Return after an indented for")
        << "    for i in y:" << -1 << int(Qt::Key_Return) << none << "    for i in y:\n        " << 24;
    QTest::newRow("Enter keeps the indentation")
        << "    x = 1" << -1 << int(Qt::Key_Enter) << none << "    x = 1\n    " << 14;
    QTest::newRow("Return without indentation") << "x = 1" << -1 << int(Qt::Key_Return) << none << "x = 1\n" << 6;
    // The test is on how the line begins, not on a whole word or a colon: "elsewhere" starts with
    // "else" and so gets a step.
    QTest::newRow("elsewhere opens a block")
        << "elsewhere" << -1 << int(Qt::Key_Return) << none << "elsewhere\n    " << 14;
    QTest::newRow("class opens none") << "class A:" << -1 << int(Qt::Key_Return) << none << "class A:\n" << 9;
    // The leading tab is not carried over; the new line gets just the step of four blanks.
    QTest::newRow("tab-indented if") << "\tif x:" << -1 << int(Qt::Key_Return) << none << "\tif x:\n    " << 11;
    QTest::newRow("six blanks carried") << "      " << -1 << int(Qt::Key_Return) << none << "      \n      " << 13;
    // Away from the end of the line Return simply breaks it, so "b" starts without indentation.
    QTest::newRow("Return inside a line splits it") << "    ab" << 5 << int(Qt::Key_Return) << none << "    a\nb" << 6;
    QTest::newRow("Tab inserts four blanks") << "x" << 0 << int(Qt::Key_Tab) << none << "    x" << 4;
    QTest::newRow("Backspace removes a step") << "        " << -1 << int(Qt::Key_Backspace) << none << "    " << 4;
    // A whole step is removed only if four blanks precede the cursor; with three, one blank goes.
    QTest::newRow("Backspace on three blanks") << "   " << -1 << int(Qt::Key_Backspace) << none << "  " << 2;
    QTest::newRow("Backspace after text") << "    x" << -1 << int(Qt::Key_Backspace) << none << "    " << 4;
    // Position 2 is the very start of the second line, before its blanks, not the first letter.
    QTest::newRow("Home to the line's start") << "a\n    bc" << -1 << int(Qt::Key_Home) << none << "a\n    bc" << 2;
    QTest::newRow("Shift+Home selects nothing")
        << "a\n    bc" << -1 << int(Qt::Key_Home) << int(Qt::ShiftModifier) << "a\n    bc" << 2;
    // Ctrl is ignored: the cursor stops at 2, the end of the first line, and not at 5, the end of
    // the text.
    QTest::newRow("Ctrl+End stays in the line")
        << "ab\ncd" << 0 << int(Qt::Key_End) << int(Qt::ControlModifier) << "ab\ncd" << 2;
  }

  void code_editor_keys() {
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    QFETCH(int, expected_cursor);
    TVXCodeTextEdit editor(nullptr);
    editor.setPlainText(text);
    QTextCursor c = editor.textCursor();
    c.setPosition(cursor < 0 ? static_cast<int>(text.size()) : cursor);
    editor.setTextCursor(c);
    QTest::keyClick(&editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(editor.toPlainText(), expected);
    QCOMPARE(editor.textCursor().position(), expected_cursor);
    // Holds for all rows, but matters most for Shift+Home, which would normally select the text it
    // passes.
    QVERIFY(!editor.textCursor().hasSelection());
  }

  void code_editor_tab_replaces_a_selection() {
    TVXCodeTextEdit editor(nullptr);
    editor.setPlainText("abc");
    QTextCursor c = editor.textCursor();
    c.setPosition(0);
    // Moving with KeepAnchor selects "ab", which Tab then replaces with four blanks.
    c.setPosition(2, QTextCursor::KeepAnchor);
    editor.setTextCursor(c);
    QTest::keyClick(&editor, Qt::Key_Tab);
    QCOMPARE(editor.toPlainText(), QString("    c"));
  }

  void editors_look() {
    QPlainTextEdit plain;
    // The expected sizes are offsets from the default of a plain editor, so the test does not
    // depend on the platform's font size.
    const int base = plain.document()->defaultFont().pointSize();
    TVXCodeTextEdit code(nullptr, true);
    TVXSQLTextEdit sql(nullptr);
    QCOMPARE(code.document()->defaultFont().family(), QString("Courier New"));
    QCOMPARE(code.document()->defaultFont().pointSize(), base + 6);
    QCOMPARE(sql.document()->defaultFont().pointSize(), base + 3);
    QCOMPARE(code.document()->defaultFont().weight(), QFont::Medium);
    QCOMPARE(code.wordWrapMode(), QTextOption::NoWrap);
    QCOMPARE(sql.wordWrapMode(), QTextOption::NoWrap);
    QVERIFY(code.highlighter && code.highlighter->document() == code.document());
    QVERIFY(code.highlighter->highlight_triple_string);
    QVERIFY(sql.highlighter && sql.highlighter->parent() == sql.document());
  }
};

QTEST_MAIN(TestHighlighters)
#include "tst_highlighters.moc"
