// The graph dialog driven offscreen: pre-selection of the column combos, the rows shown per chart style, the
// advanced options, the layers it builds and lists, deleting by current row, and the features documentation.
#include <QDesktopServices>
#include <QtTest>
#include <QtWidgets>

#include "dialogs/graph_dialog.h"
#include "foundation/msg_box.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "support/url_catcher.h"
#include "tavrixcore/core_def/core_paths.h"

using namespace tavrixcore;

namespace {

using Pairs = QList<QStringList>;

// Six names, more than the four column combos, so a test can offer a fifth selected name and see
// it ignored.
const QStringList COLUMNS{"a", "b", "c", "d", "e", "f"};

// Unpacks one layer, a list of two-string lists, into name and value pairs in their stored order,
// so a comparison also catches a wrong order. A variant that holds no list gives no pairs rather
// than an error.
Pairs pairs_of(const QVariant& layer) {
  Pairs out;
  for (const QVariant& entry : layer.toList()) out << entry.toStringList();
  return out;
}

// Reads the rows from top to bottom, so entry i can be held against layer i of arr_layer.
QStringList list_texts(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

// Fills the form as a user would: style, X, Y, size, colour (empty: left as it is) and the features box.
void fill(GraphDialog& d, const QString& style, const QString& x, const QString& y = {}, const QString& size = {},
          const QString& colour = {}, const QString& features = {}) {
  // On a combo that is not editable, setCurrentText does nothing when no entry matches, so a
  // misspelt style or column would pass silently here. The callers compare the outcome afterwards.
  d.ui.graphTypeComboBox->setCurrentText(style);
  if (!x.isEmpty()) d.ui.xAxisComboBox->setCurrentText(x);
  if (!y.isEmpty()) d.ui.yAxisComboBox->setCurrentText(y);
  if (!size.isEmpty()) d.ui.sizeComboBox->setCurrentText(size);
  if (!colour.isEmpty()) d.ui.colorComboBox->setCurrentText(colour);
  // Unlike the combos, the features box is written on every call, so an empty argument wipes text
  // left by an earlier fill.
  d.ui.additionalFeaturesTextEdit->setPlainText(features);
}

}  // namespace

// Each test builds its own dialog without a parent, works its widgets directly and reads the
// result from arr_layer and the list widget. The recorder is the one object the tests share; its
// titled("|") gives each message box as title, bar and text, such as "Error|Please select a layer
// to delete.".
class TestGraphDialog : public QObject {
  Q_OBJECT

  tavrix_test::BoxRecorder boxes;

 private slots:
  void initTestCase() {}

  // QtTest runs this before each test function and again before each data row, so every count of
  // boxes below starts from zero.
  void init() { boxes.clear(); }

  void opens_with_title_styles_and_hidden_rows() {
    // The percent signs in the name show that the title takes it literally: "%s" has to come out
    // as typed and not be read as a placeholder.
    GraphDialog d(nullptr, "sales 50% %s", COLUMNS, {"int", "str", "int", "int", "int", "int"}, {});
    QCOMPARE(d.windowTitle(), QString("Ad-hoc graph for sales 50% %s"));
    QStringList styles;
    for (int i = 0; i < d.ui.graphTypeComboBox->count(); ++i) styles << d.ui.graphTypeComboBox->itemText(i);
    QCOMPARE(styles, (QStringList{"Plot", "Histogram", "Boxplot", "Bar", "Horizontal Bar", "Scatter Plot"}));
    QCOMPARE(d.ui.graphTypeComboBox->currentText(), QString("Plot"));
    QVERIFY(!d.advanced_options_on());
    // The dialog is never shown in this test, so isVisible() would be false for every child.
    // isHidden() tells whether the widget itself was hidden, which also works on an unshown
    // dialog.
    QVERIFY(d.ui.advanced_options_frame->isHidden());
    QCOMPARE(d.ui.layersListWidget->count(), 0);
    QVERIFY(d.arr_layer.isEmpty());
    QCOMPARE(d.ui.additionalFeaturesTextEdit->placeholderText(),
             QString("feature=value\nSample feature:\nlinestyle=--\n"));
    // The casts give the frame and the two buttons one common type, without which the braced list
    // could not be deduced for the loop.
    for (QWidget* w : {static_cast<QWidget*>(d.ui.addNewGraphFrame), static_cast<QWidget*>(d.ui.applyPushButton),
                       static_cast<QWidget*>(d.ui.updateLayerPushButton)})
      QVERIFY2(w->isHidden(), qPrintable(w->objectName()));
  }

  // Pre-selection by position: X, Y, size, colour; a name that is not a column leaves only its combo unset.
  void preselection_data() {
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("shown");  // X, Y, size, colour
    // X and Y are required and share one placeholder, while size and colour have one marked
    // optional. The four entries of "shown" follow the same X, Y, size, colour order as the
    // selected names.
    const QString X = "Select column", O = "Select column (optional)";
    QTest::newRow("none") << COLUMNS << QStringList{} << QStringList{X, X, O, O};
    QTest::newRow("one") << COLUMNS << QStringList{"c"} << QStringList{"c", X, O, O};
    QTest::newRow("two") << COLUMNS << QStringList{"c", "a"} << QStringList{"c", "a", O, O};
    QTest::newRow("three") << COLUMNS << QStringList{"c", "a", "f"} << QStringList{"c", "a", "f", O};
    QTest::newRow("four") << COLUMNS << QStringList{"c", "a", "f", "b"} << QStringList{"c", "a", "f", "b"};
    QTest::newRow("five, the fifth ignored")
        << COLUMNS << QStringList{"c", "a", "f", "b", "e"} << QStringList{"c", "a", "f", "b"};
    // An unknown name does not shift the later ones: "zz" leaves Y at its placeholder, and "f" and
    // "b" still go to size and colour, the third and fourth positions.
    QTest::newRow("a name missing") << COLUMNS << QStringList{"c", "zz", "f", "b"} << QStringList{"c", X, "f", "b"};
    // Matching is case-sensitive: "C" does not pick the column "c".
    QTest::newRow("case differs") << COLUMNS << QStringList{"C"} << QStringList{X, X, O, O};
    QTest::newRow("no columns") << QStringList{} << QStringList{"a", "b"} << QStringList{X, X, O, O};
  }
  void preselection() {
    QFETCH(QStringList, columns);
    QFETCH(QStringList, selected);
    QFETCH(QStringList, shown);
    GraphDialog d(nullptr, "t", columns, {}, selected);
    // The extra parentheses keep the commas inside the braces from being taken as separate
    // arguments of the macro.
    QCOMPARE((QStringList{d.ui.xAxisComboBox->currentText(), d.ui.yAxisComboBox->currentText(),
                          d.ui.sizeComboBox->currentText(), d.ui.colorComboBox->currentText()}),
             shown);
    // The placeholder takes index 0 ahead of the columns, so six columns give seven entries and an
    // empty column list still gives one.
    QCOMPARE(d.ui.xAxisComboBox->count(), columns.size() + 1);
    QCOMPARE(d.ui.colorComboBox->itemText(0), QString("Select column (optional)"));
    // Kept through construction; forgotten at the first change of any column combo.
    QCOMPARE(d.arr_selected_columns, selected);
    // Without columns the colour combo holds just its placeholder, so the step below would select
    // the index it already has and no change would be signalled.
    if (columns.isEmpty()) return;
    // The last entry is "f", which none of the data rows pre-selects for colour, so this is a real
    // change each time.
    d.ui.colorComboBox->setCurrentIndex(d.ui.colorComboBox->count() - 1);
    QCOMPARE(d.arr_selected_columns, QStringList{});
  }

  // Y is needed by the styles that set one column against another, not by Histogram and Boxplot.
  // The size and colour rows belong to Scatter Plot alone.
  void row_visibility_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("y_row");
    QTest::addColumn<bool>("size_colour_rows");
    QTest::newRow("plot") << "Plot" << true << false;
    QTest::newRow("histogram") << "Histogram" << false << false;
    QTest::newRow("boxplot") << "Boxplot" << false << false;
    QTest::newRow("bar") << "Bar" << true << false;
    QTest::newRow("horizontal bar") << "Horizontal Bar" << true << false;
    QTest::newRow("scatter") << "Scatter Plot" << true << true;
  }
  void row_visibility() {
    QFETCH(QString, style);
    QFETCH(bool, y_row);
    QFETCH(bool, size_colour_rows);
    // All four combos start with a column, so the checks at the end can tell a hidden choice from
    // a lost one.
    GraphDialog d(nullptr, "t", COLUMNS, {}, {"a", "b", "c", "d"});
    // From the opposite state, so that each row has to change.
    d.ui.graphTypeComboBox->setCurrentText(y_row && !size_colour_rows ? "Scatter Plot" : "Plot");
    // Bar, for example, is reached from Scatter Plot, so the size and colour rows have to
    // disappear while Y stays. Histogram is reached from Plot, so there it is the Y row that has
    // to go.
    d.ui.graphTypeComboBox->setCurrentText(style);
    QCOMPARE(d.ui.graphTypeComboBox->currentText(), style);
    QCOMPARE(!d.ui.yAxisLabel->isHidden(), y_row);
    QCOMPARE(!d.ui.yAxisComboBox->isHidden(), y_row);
    QCOMPARE(!d.ui.sizeLabel->isHidden(), size_colour_rows);
    QCOMPARE(!d.ui.sizeComboBox->isHidden(), size_colour_rows);
    QCOMPARE(!d.ui.colorLabel->isHidden(), size_colour_rows);
    QCOMPARE(!d.ui.colorComboBox->isHidden(), size_colour_rows);
    QVERIFY(!d.ui.xAxisComboBox->isHidden() && !d.ui.graphTypeComboBox->isHidden());
    // Hiding keeps the choices.
    QCOMPARE(d.ui.yAxisComboBox->currentText(), QString("b"));
    QCOMPARE(d.ui.colorComboBox->currentText(), QString("d"));
  }

  void advanced_options_toggle_and_size() {
    GraphDialog d(nullptr, "t", COLUMNS, {}, {});
    // Taken before the first click as the baseline: the dialog has to grow when the options open
    // and return to exactly this height when they close.
    const int collapsed = d.height();
    d.ui.advanced_button->click();
    QVERIFY(d.advanced_options_on());
    QCOMPARE(d.ui.advanced_button->arrowType(), Qt::DownArrow);
    QVERIFY(!d.ui.advanced_options_frame->isHidden());
    QVERIFY(d.height() > collapsed);
    // The style does not collapse them.
    d.ui.graphTypeComboBox->setCurrentText("Scatter Plot");
    QVERIFY(d.advanced_options_on() && !d.ui.advanced_options_frame->isHidden());
    // Returns to the style in force when the collapsed height was measured. Otherwise the extra
    // scatter rows could affect the final comparison.
    d.ui.graphTypeComboBox->setCurrentText("Plot");
    d.ui.advanced_button->click();
    QVERIFY(!d.advanced_options_on());
    QVERIFY(d.ui.advanced_options_frame->isHidden());
    QCOMPARE(d.height(), collapsed);
  }

  // The exact pairs of each layer type and its line in the list.
  void add_layer_pairs_data() {
    // The expected pairs run in a fixed order: type, x, y, then s and c for a scatter, then the
    // features as typed. The type is a short code, such as "barh" for Horizontal Bar, while the
    // listed line keeps the style's displayed name.
    QTest::addColumn<QString>("style");
    QTest::addColumn<QStringList>("columns");  // X, Y, size, colour; empty: not chosen
    QTest::addColumn<QString>("features");
    QTest::addColumn<Pairs>("pairs");
    QTest::addColumn<QString>("listed");
    QTest::newRow("histogram ignores Y") << "Histogram" << QStringList{"a", "b", "", ""} << ""
                                         << Pairs{{"type", "hist"}, {"x", "a"}} << "Histogram (X: a)";
    QTest::newRow("boxplot") << "Boxplot" << QStringList{"c", "", "", ""} << ""
                             << Pairs{{"type", "boxplot"}, {"x", "c"}} << "Boxplot (X: c)";
    // Size and colour are chosen here although Plot hides those rows. The choices must reach
    // neither the pairs nor the listed line.
    QTest::newRow("plot") << "Plot" << QStringList{"a", "b", "c", "d"} << ""
                          << Pairs{{"type", "plot"}, {"x", "a"}, {"y", "b"}} << "Plot (X: a, Y: b)";
    QTest::newRow("bar") << "Bar" << QStringList{"b", "a", "", ""} << ""
                         << Pairs{{"type", "bar"}, {"x", "b"}, {"y", "a"}} << "Bar (X: b, Y: a)";
    QTest::newRow("horizontal bar") << "Horizontal Bar" << QStringList{"a", "b", "", ""} << ""
                                    << Pairs{{"type", "barh"}, {"x", "a"}, {"y", "b"}} << "Horizontal Bar (X: a, Y: b)";
    QTest::newRow("scatter, size and colour")
        << "Scatter Plot" << QStringList{"a", "b", "c", "d"} << ""
        << Pairs{{"type", "scatter"}, {"x", "a"}, {"y", "b"}, {"s", "c"}, {"c", "d"}}
        << "Scatter Plot (X: a, Y: b, Size: c, Color: d)";
    // A scatter keeps its "c" pair with an empty value when no colour is chosen, and the list
    // shows that as None. A scatter layer therefore has five pairs before its features.
    QTest::newRow("scatter, size only") << "Scatter Plot" << QStringList{"a", "b", "c", ""} << ""
                                        << Pairs{{"type", "scatter"}, {"x", "a"}, {"y", "b"}, {"s", "c"}, {"c", ""}}
                                        << "Scatter Plot (X: a, Y: b, Size: c, Color: None)";
    // The empty lines before and after the feature are skipped, not refused. "linestyle=--" splits
    // at its equals sign into "linestyle" and "--", placed after the empty s and c.
    QTest::newRow("scatter, empty s and c, then a feature")
        << "Scatter Plot" << QStringList{"a", "b", "", ""} << "\nlinestyle=--\n"
        << Pairs{{"type", "scatter"}, {"x", "a"}, {"y", "b"}, {"s", ""}, {"c", ""}, {"linestyle", "--"}}
        << "Scatter Plot (X: a, Y: b, Size: None, Color: None, linestyle: --)";
    // Both kinds of quote are dropped wherever they stand, not just at the ends of a value. The
    // text 'it's "x"' therefore becomes its x, losing the apostrophe as well.
    QTest::newRow("quotes removed anywhere")
        << "Plot" << QStringList{"a", "b", "", ""} << "color=\"Red\"\nlabel='it's \"x\"'"
        << Pairs{{"type", "plot"}, {"x", "a"}, {"y", "b"}, {"color", "Red"}, {"label", "its x"}}
        << "Plot (X: a, Y: b, color: Red, label: its x)";
    // Nothing is trimmed: "LineWidth = 2" gives the name "LineWidth " and the value " 2". The
    // listed line joins them with a colon and a blank, hence the two blanks before the 2.
    QTest::newRow("blanks around = kept, case kept")
        << "Histogram" << QStringList{"a", "", "", ""} << "LineWidth = 2"
        << Pairs{{"type", "hist"}, {"x", "a"}, {"LineWidth ", " 2"}} << "Histogram (X: a, LineWidth :  2)";
    // One equals sign is enough for a line to be accepted, even with nothing on one side: "=x"
    // gives an empty name and "notch=" an empty value.
    QTest::newRow("empty name and empty value")
        << "Boxplot" << QStringList{"a", "", "", ""}
        << "=x\nnotch=" << Pairs{{"type", "boxplot"}, {"x", "a"}, {"", "x"}, {"notch", ""}}
        << "Boxplot (X: a, : x, notch: )";
    QTest::newRow("only line breaks") << "Bar" << QStringList{"a", "b", "", ""} << "\n\n\n"
                                      << Pairs{{"type", "bar"}, {"x", "a"}, {"y", "b"}} << "Bar (X: a, Y: b)";
  }
  void add_layer_pairs() {
    QFETCH(QString, style);
    QFETCH(QStringList, columns);
    QFETCH(QString, features);
    QFETCH(Pairs, pairs);
    QFETCH(QString, listed);
    // "f" is pre-selected for X, and each data row then picks another X, so the emptied
    // arr_selected_columns checked at the end is the result of a change.
    GraphDialog d(nullptr, "t", COLUMNS, {}, {"f"});
    fill(d, style, columns[0], columns[1], columns[2], columns[3], features);
    d.ui.addLayerPushButton->click();
    // No message box may have appeared. A refusal would show its text here, ahead of the less
    // telling size mismatch.
    QCOMPARE(boxes.titled("|"), QStringList{});
    QCOMPARE(d.arr_layer.size(), 1);
    QCOMPARE(pairs_of(d.arr_layer[0]), pairs);
    QCOMPARE(list_texts(d.ui.layersListWidget), QStringList{listed});
    QVERIFY(!d.ui.layersListWidget->item(0)->icon().isNull());
    // Ready for the next layer: the columns reset, the features emptied, the style kept.
    QCOMPARE(d.ui.xAxisComboBox->currentText(), QString("Select column"));
    // Combos hidden by the style are reset too: the histogram row leaves "b" in the hidden Y
    // combo, and it must not carry over into the next layer.
    QCOMPARE(d.ui.yAxisComboBox->currentText(), QString("Select column"));
    QCOMPARE(d.ui.sizeComboBox->currentText(), QString("Select column (optional)"));
    QCOMPARE(d.ui.colorComboBox->currentText(), QString("Select column (optional)"));
    QCOMPARE(d.ui.additionalFeaturesTextEdit->toPlainText(), QString());
    QCOMPARE(d.ui.graphTypeComboBox->currentText(), style);
    QCOMPARE(d.arr_selected_columns, QStringList{});
  }

  // A refused layer adds nothing and leaves the form as it was.
  void add_layer_refused_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("features");
    QTest::addColumn<QString>("message");
    // The offending line is appended to this text, so the box names the feature that was refused.
    const QString format = "Please use feature_name=some_value format\nfor the below feature.\n";
    // With both axes missing, X is reported first and only one box appears.
    QTest::newRow("no X, no Y either") << "Plot" << QStringList{"", "", "", ""} << ""
                                       << "Please select a column for X Axis.";
    // Y is chosen but does not stand in for X, which Histogram needs as its one column.
    QTest::newRow("no X, histogram") << "Histogram" << QStringList{"", "b", "", ""} << ""
                                     << "Please select a column for X Axis.";
    QTest::newRow("plot without Y") << "Plot" << QStringList{"a", "", "", ""} << ""
                                    << "Please select a column for Y Axis.";
    QTest::newRow("scatter without Y") << "Scatter Plot" << QStringList{"a", "", "c", "d"} << ""
                                       << "Please select a column for Y Axis.";
    QTest::newRow("line without =") << "Plot" << QStringList{"a", "b", "", ""} << "linestyle" << format + "linestyle";
    // Exactly one equals sign is allowed per line, so a value cannot contain one itself.
    QTest::newRow("two = signs") << "Plot" << QStringList{"a", "b", "", ""} << "a=b=c" << format + "a=b=c";
    // A line of blanks is not an empty line: it is refused where bare line breaks are skipped, and
    // its three blanks end the message.
    QTest::newRow("line of blanks") << "Plot" << QStringList{"a", "b", "", ""} << "color=red\n   " << format + "   ";
    // One bad line refuses the whole layer, including the valid features around it. Quotes are
    // removed before the check, so 'bad' is reported as bad.
    QTest::newRow("three good, one bad, quotes gone from the message")
        << "Bar" << QStringList{"a", "b", "", ""} << "alpha=0.5\ncolor=red\n'bad'\nzorder=3" << format + "bad";
  }
  void add_layer_refused() {
    QFETCH(QString, style);
    QFETCH(QStringList, columns);
    QFETCH(QString, features);
    QFETCH(QString, message);
    GraphDialog d(nullptr, "t", COLUMNS, {}, {});
    fill(d, style, columns[0], columns[1], columns[2], columns[3], features);
    d.ui.addLayerPushButton->click();
    QCOMPARE(boxes.titled("|"), QStringList{"Error|" + message});
    QVERIFY(d.arr_layer.isEmpty());
    QCOMPARE(d.ui.layersListWidget->count(), 0);
    // An empty entry in the data means the combo was never touched, so its placeholder is expected
    // there.
    QCOMPARE(d.ui.xAxisComboBox->currentText(), columns[0].isEmpty() ? QString("Select column") : columns[0]);
    // The box keeps the text exactly as typed, with the quotes around 'bad', since quotes are
    // stripped only from what is parsed.
    QCOMPARE(d.ui.additionalFeaturesTextEdit->toPlainText(), features);
  }

  // A text column where the chart needs numbers is refused in the dialog, which stays open with the form as it was;
  // text where any value does (X of a plot or scatter, a bar's labels, a colour) is taken.
  void text_columns_where_numbers_are_needed_data() {
    // Which column must be numeric depends on the style: X for a histogram, a box plot and
    // horizontal bars, Y for bars, and size for a scatter. The message names the column and the
    // role it was to play.
    QTest::addColumn<QString>("style");
    QTest::addColumn<QStringList>("columns");  // X, Y, size, colour; "t" holds text
    QTest::addColumn<QString>("message");      // empty: the layer is made
    QTest::newRow("histogram of text") << "Histogram" << QStringList{"t", "", "", ""}
                                       << "Column 't' holds text; a histogram needs numbers";
    QTest::newRow("box plot of a category")
        << "Boxplot" << QStringList{"k", "", "", ""} << "Column 'k' holds text; a box plot needs numbers";
    QTest::newRow("bar heights of text") << "Bar" << QStringList{"a", "t", "", ""}
                                         << "Column 't' holds text; bar heights needs numbers";
    // For horizontal bars the lengths come from X, so text is refused there, whereas in an upright
    // bar chart X holds the labels and may be text.
    QTest::newRow("horizontal bar lengths of text")
        << "Horizontal Bar" << QStringList{"t", "a", "", ""} << "Column 't' holds text; bar lengths needs numbers";
    QTest::newRow("marker size of text") << "Scatter Plot" << QStringList{"a", "b", "t", ""}
                                         << "Column 't' holds text; a marker size needs numbers";
    QTest::newRow("bars labelled by text") << "Bar" << QStringList{"t", "a", "", ""} << "";
    // Two text columns at once: an object column on X and a category as colour. Neither has to be
    // numeric for a scatter.
    QTest::newRow("scatter coloured by text") << "Scatter Plot" << QStringList{"t", "a", "", "k"} << "";
    QTest::newRow("line over a text X") << "Plot" << QStringList{"t", "b", "", ""} << "";
    // "d" is an exact decimal (its value type name): a number wherever numbers are needed.
    QTest::newRow("histogram of an exact decimal") << "Histogram" << QStringList{"d", "", "", ""} << "";
    QTest::newRow("box plot of an exact decimal") << "Boxplot" << QStringList{"d", "", "", ""} << "";
    QTest::newRow("bar heights of an exact decimal") << "Bar" << QStringList{"t", "d", "", ""} << "";
    // The decimal column serves as both Y and size, and only the size has to be numeric.
    QTest::newRow("marker size of an exact decimal") << "Scatter Plot" << QStringList{"a", "d", "d", ""} << "";
  }
  void text_columns_where_numbers_are_needed() {
    QFETCH(QString, style);
    QFETCH(QStringList, columns);
    QFETCH(QString, message);
    // The types match the columns by position: a is int64, b float64, t object, k category and d
    // decimal. "object" and "category" count as text.
    GraphDialog d(nullptr, "t", {"a", "b", "t", "k", "d"}, {"int64", "float64", "object", "category", "decimal"}, {});
    // The dialog has to be shown, otherwise the later isVisible() check could not tell an open
    // dialog from a closed one.
    d.show();
    // Catches a style name in the data that the combo does not offer, which fill would otherwise
    // pass over without a sign.
    QVERIFY(d.ui.graphTypeComboBox->findText(style) >= 0);
    fill(d, style, columns[0], columns[1], columns[2], columns[3]);
    // OK is clicked without adding a layer first, so accepting the dialog has to build the layer
    // from the form itself.
    d.ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    if (message.isEmpty()) {
      QVERIFY2(boxes.titled("|").isEmpty(), qPrintable(boxes.titled("|").join('/')));
      QCOMPARE(d.result(), int(QDialog::Accepted));
      QCOMPARE(d.arr_layer.size(), 1);
      return;
    }
    QCOMPARE(boxes.titled("|"), QStringList{"Error|" + message});
    QVERIFY(d.isVisible());
    // Rejected is also the value a dialog holds before it finishes, so this shows only that it was
    // not accepted. The isVisible() check above is what proves it is still open.
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(d.arr_layer.isEmpty());
    QCOMPARE(d.ui.graphTypeComboBox->currentText(), style);
    QCOMPARE(d.ui.xAxisComboBox->currentText(), columns[0]);
    if (!columns[2].isEmpty()) QCOMPARE(d.ui.sizeComboBox->currentText(), columns[2]);
  }

  // The current row decides, not the selection; row i always shows layer i.
  void delete_layer_data() {
    // Current row and selection are set separately, because in Qt's item views they are two states
    // that can differ.
    QTest::addColumn<int>("current");   // -1: none
    QTest::addColumn<int>("selected");  // -1: none
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<bool>("refused");
    QTest::newRow("no current row") << -1 << -1 << QStringList{"a", "b", "c"} << true;
    QTest::newRow("selected but not current") << -1 << 1 << QStringList{"a", "b", "c"} << true;
    QTest::newRow("first") << 0 << 0 << QStringList{"b", "c"} << false;
    QTest::newRow("last") << 2 << 2 << QStringList{"a", "b"} << false;
    QTest::newRow("current but not selected") << 1 << -1 << QStringList{"a", "c"} << false;
    // Row 0 goes although row 2 is highlighted, so "c" has to survive.
    QTest::newRow("current 0, row 2 selected") << 0 << 2 << QStringList{"b", "c"} << false;
  }
  void delete_layer() {
    QFETCH(int, current);
    QFETCH(int, selected);
    QFETCH(QStringList, left);
    QFETCH(bool, refused);
    GraphDialog d(nullptr, "t", COLUMNS, {}, {});
    // The list holds plain string literals, so each one is converted to a new QString, which is
    // why x is taken by value.
    for (const QString x : {"a", "b", "c"}) {
      fill(d, "Histogram", x);
      d.add_layer();
    }
    QCOMPARE(d.arr_layer.size(), 3);
    // Adding layers leaves no current row, so the data rows with current -1 need no further setup.
    QCOMPARE(d.ui.layersListWidget->currentRow(), -1);
    QListWidget* list = d.ui.layersListWidget;
    // NoUpdate moves the current index without touching the selection. The list's setCurrentRow
    // would select the row too and blur the cases being told apart.
    if (current >= 0)
      list->selectionModel()->setCurrentIndex(list->model()->index(current, 0), QItemSelectionModel::NoUpdate);
    if (selected >= 0) list->item(selected)->setSelected(true);
    d.ui.deleteLayerPushButton->click();
    QCOMPARE(boxes.titled("|"), refused ? QStringList{"Error|Please select a layer to delete."} : QStringList{});
    QStringList xs, listed;
    // Pair 0 of a layer is its type and pair 1 is {"x", column}, so [1][1] is the column name.
    for (const QVariant& layer : d.arr_layer) xs << pairs_of(layer)[1][1];
    for (const QString& x : left) listed << "Histogram (X: " + x + ")";
    QCOMPARE(xs, left);
    QCOMPARE(list_texts(list), listed);
    // When the current item is removed, Qt's view makes a neighbour current. The dialog must end
    // with none, or a second click on delete would take a layer the user never picked.
    QCOMPARE(list->currentRow(), refused ? current : -1);
    if (!refused) QVERIFY(list->selectedItems().isEmpty());
  }

  // Both rows read the same, so a layer can be told apart only by its row and not by its text.
  void identical_layers_delete_down_to_none() {
    GraphDialog d(nullptr, "t", COLUMNS, {}, {});
    for (int i = 0; i < 2; ++i) {
      fill(d, "Plot", "a", "b");
      d.ui.addLayerPushButton->click();
    }
    QCOMPARE(list_texts(d.ui.layersListWidget), (QStringList{"Plot (X: a, Y: b)", "Plot (X: a, Y: b)"}));
    for (int i = 0; i < 2; ++i) {
      // A row is made current again on each pass because a deletion leaves none: first row 1 of
      // two, then row 0, the one left.
      d.ui.layersListWidget->setCurrentRow(i == 0 ? 1 : 0);
      d.ui.deleteLayerPushButton->click();
    }
    QVERIFY(d.arr_layer.isEmpty());
    QCOMPARE(d.ui.layersListWidget->count(), 0);
    QVERIFY(boxes.titled("|").isEmpty());
    d.ui.deleteLayerPushButton->click();
    QCOMPARE(boxes.titled("|"), QStringList{"Error|Please select a layer to delete."});
    // The chart tab adds a layer itself on a closed dialog with none.
    fill(d, "Scatter Plot", "c", "d");
    d.add_layer();
    // Type, x, y and the empty s and c make five. value(0) returns an invalid variant if no layer
    // was added, so the comparison fails instead of reading past the end.
    QCOMPARE(pairs_of(d.arr_layer.value(0)).size(), 5);
  }

  // OK on a form that cannot make a layer says why and keeps the dialog open with the user's choices; once the
  // form is complete, OK closes it with that layer.
  void ok_keeps_an_incomplete_form_open() {
    GraphDialog d(nullptr, "t", COLUMNS, {}, {});
    d.show();
    // Everything but Y is filled in: the empty argument leaves that combo at its placeholder,
    // which makes Y the single reason for the refusal.
    fill(d, "Scatter Plot", "a", {}, "c", "d", "alpha=0.5");
    QPushButton* ok = d.ui.buttonBox->button(QDialogButtonBox::Ok);
    // button() returns null when the box has no such button. The check ends the test before the
    // pointer is used.
    QVERIFY(ok);
    ok->click();
    QCOMPARE(boxes.titled("|"), QStringList{"Error|Please select a column for Y Axis."});
    QVERIFY(d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(d.ui.graphTypeComboBox->currentText(), QString("Scatter Plot"));
    QCOMPARE(d.ui.xAxisComboBox->currentText(), QString("a"));
    QCOMPARE(d.ui.sizeComboBox->currentText(), QString("c"));
    QCOMPARE(d.ui.colorComboBox->currentText(), QString("d"));
    QCOMPARE(d.ui.additionalFeaturesTextEdit->toPlainText(), QString("alpha=0.5"));
    QVERIFY(d.arr_layer.isEmpty());

    // Only the missing column is supplied. The rest of the layer comes from what the refused
    // attempt left in the form.
    d.ui.yAxisComboBox->setCurrentText("b");
    ok->click();
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.arr_layer.size(), 1);
    QCOMPARE(pairs_of(d.arr_layer.value(0)).value(2), (QStringList{"y", "b"}));
    // Still the one box from the first click: the accepted OK adds no message.
    QCOMPARE(boxes.titled("|").size(), 1);
  }

  // The local page among the supporting files by default; a missing page or no browser is said.
  void features_documentation() {
    tavrix_test::UrlCatcher catcher;
    // From here on, file URLs opened through QDesktopServices go to the catcher's "open" slot
    // instead of the desktop, so the test can read them. The handler is unset before the catcher
    // goes out of scope.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    GraphDialog d(nullptr, "t", COLUMNS, {}, {});
    const QString page = QDir(CorePaths::docs_dir()).filePath("graph_features/index.html");
    // Clears a page left by an earlier run, so the first click meets the missing case. The result
    // is ignored because the page may not exist.
    QFile::remove(page);
    d.ui.tipPushButton->click();
    QCOMPARE(catcher.urls.size(), 0);
    QCOMPARE(boxes.titled("|").size(), 1);
    QVERIFY2(boxes.titled("|").last().endsWith("The features documentation " + page + " was not found."),
             qPrintable(boxes.titled("|").last()));
    QVERIFY(QDir().mkpath(QFileInfo(page).absolutePath()));
    tavrix_test::write_file(QFileInfo(page).absolutePath(), "index.html", "<html></html>");
    d.ui.tipPushButton->click();
    // The count is unchanged: opening an existing page raises no box, and the catcher receives one
    // URL.
    QCOMPARE(boxes.titled("|").size(), 1);
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.first().toLocalFile(), page);
    QDesktopServices::unsetUrlHandler("file");
    // The page exists, but with the handler gone the request goes to the platform itself. The
    // message expected next depends on that platform being unable to open a file URL.
    d.ui.tipPushButton->click();
    QCOMPARE(boxes.titled("|").size(), 2);
    QVERIFY2(boxes.titled("|").last().endsWith(": no web browser is set up to open it."),
             qPrintable(boxes.titled("|").last()));
  }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it for its slots to be found and run.
QTEST_MAIN(TestGraphDialog)
#include "tst_graph_dialog.moc"
