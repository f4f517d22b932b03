/*
 * Turns the choices in the upper part of the dialog into one term of filter text and appends it to
 * the expression box, which the user may also edit by hand. Choosing a column sets its type, and
 * the type decides the conditions offered, the value editor shown and whether values are quoted. A
 * pick is remembered as a pair, the text shown and the text to write, and _on_add uses the second
 * as long as the first is unchanged in the line edit. OK compiles what is in the box before it
 * closes the dialog.
 */
#include "dialogs/filter_dialog.h"

#include <QDateTime>
#include <QTimeZone>

#include "foundation/icon_manager.h"
#include "tavrixcore/dataprep/filter_expr.h"
#include "tavrixcore/dataprep/lang_text.h"
#include "tavrixcore/frame/timestamp.h"
#include "tavrixcore/frame/value_type.h"
#include "widgets/expression_message_label.h"
#include "widgets/tvx_highlighter.h"

using tavrixcore::FilterExpr;

namespace {

const QStringList BOOL_CONDITIONS{"Is True", "Is False", "Is Blank", "Is Not Blank"};
// Also offered for numbers and for columns of unknown type, not just for dates. Each entry has to
// start with a prefix from OPERATORS, or _on_add finds no operator and does nothing.
const QStringList DATE_CONDITIONS{"== Equals",
                                  "!= Does Not Equal",
                                  ">  Greater Than",
                                  "<  Less Than",
                                  ">= Greater Than and Equal",
                                  "<= Less Than and Equal",
                                  "Is Blank",
                                  "Is Not Blank",
                                  "Is in List",
                                  "Is not in List"};
const QStringList TEXT_CONDITIONS{"== Equals", "!= Does Not Equal", "Starts With", "Ends With",     "Contains",
                                  "Is Blank",  "Is Not Blank",      "is in List",  "is not in List"};
const QStringList NO_VALUE_CONDITIONS{"Is True", "Is False", "Is Blank", "Is Not Blank"};
// Both spellings are needed: the text conditions write "is" in lower case, and the prefix test
// minds case.
const QStringList LIST_CONDITIONS{"Is in List", "is in List", "Is not in List", "is not in List"};

const QString BLANK_KEYWORD = QStringLiteral("BLANK");

// An empty text, as the condition combo gives while it is cleared, matches none of the prefixes.
bool starts_with_any(const QString& text, const QStringList& prefixes) {
  for (const QString& p : prefixes)
    if (text.startsWith(p)) return true;
  return false;
}

// How a condition is written: prefix is matched against the start of the combo entry, text follows
// the column reference, has_value asks for a value after it, and closes adds the bracket that text
// opened. "Starts With" thus becomes the column, ".startswith(", the value and ")".
struct Operator {
  QString prefix;
  QString text;
  bool has_value;
  bool closes;
};

// Tried from the top: ">=" before ">", "<=" before "<".
const QList<Operator> OPERATORS{
    {"==", " == ", true, false},
    {"!=", " != ", true, false},
    {">=", " >= ", true, false},
    {"<=", " <= ", true, false},
    {">", " > ", true, false},
    {"<", " < ", true, false},
    {"Is True", " == True", false, false},
    {"Is False", " == False", false, false},
    {"Is Blank", " == BLANK", false, false},
    {"Is Not Blank", " != BLANK", false, false},
    {"Is in List", " == ", true, false},
    {"is in List", " == ", true, false},
    {"Is not in List", " != ", true, false},
    {"is not in List", " != ", true, false},
    {"Starts With", ".startswith(", true, true},
    {"Ends With", ".endswith(", true, true},
    {"Contains", ".contains(", true, true},
};

}  // namespace

// The order matters. Signals are connected before the preselected column is set, so that
// _on_column_name_changed fills in the type and the conditions. That handler also clears the value
// line edit and the remembered pick, so the cell's value can be written only afterwards.
FilterDialog::FilterDialog(QWidget* parent, const Provider& unique_value_provider, const QString& selected_column,
                           const QVariant& cell_value, const QStringList& column_list, const QStringList& col_type_list)
    : TVXDialog(parent) {
  ui.setupUi(this);
  setWindowIcon(icons().filter_column_icon());
  this->unique_value_provider = unique_value_provider;
  arr_column = column_list;
  arr_type = col_type_list;
  connect(ui.tipPushButton, &QPushButton::clicked, this, &FilterDialog::_on_tip_button);
  ui.filterValueDateTimeEdit->hide();
  ui.columnNameComboBox->addItem(SELECT_COLUMN);
  ui.columnNameComboBox->addItems(arr_column);
  // Connected after the entries are added, so filling the combo does not run the handler.
  connect(ui.columnNameComboBox, &QComboBox::currentIndexChanged, this, &FilterDialog::_on_column_name_changed);
  connect(ui.filterConditionComboBox, &QComboBox::currentIndexChanged, this,
          &FilterDialog::_on_filter_condition_changed);
  connect(ui.pickValueToolButton, &QToolButton::clicked, this, &FilterDialog::_on_pick_value);
  connect(ui.addPushButton, &QPushButton::clicked, this, &FilterDialog::_on_add);
  this->selected_column = selected_column;
  selected_column_type.clear();
  // Set before the column is chosen, because the handler takes the starting date and time from it.
  selected_cell_value = cell_value;
  if (!this->selected_column.isEmpty()) ui.columnNameComboBox->setCurrentText(this->selected_column);
  if (cell_value.isValid() && !cell_value.isNull()) {
    // Only a missing value stands for the keyword; a text reading "BLANK" is quoted like any text.
    const bool missing = PickUniqueValueDialog::is_missing(cell_value);
    const QString text = missing ? BLANK_KEYWORD : PickUniqueValueDialog::item_text(cell_value);
    if (!text.isEmpty()) ui.filterValueLineEdit->setText(text);
    // Recorded as if it had been picked, so _on_add writes the bare keyword; without this a text
    // column would get it as a quoted text.
    if (missing) {
      _picked_text = BLANK_KEYWORD;
      _picked_value_part = BLANK_KEYWORD;
    }
  }
  // OK closes the dialog only once the expression compiles.
  disconnect(ui.buttonBox, &QDialogButtonBox::accepted, this, qOverload<>(&QDialog::accept));
  connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &FilterDialog::_on_ok);
  message_label = new ExpressionMessageLabel(this);
  ui.verticalLayout->insertWidget(ui.verticalLayout->indexOf(ui.filterTextEdit) + 1, message_label);
  new TVXHighlighter(ui.filterTextEdit->document(), false);
}

// Tells whether values of the column must be quoted. A type of no known name counts as neither, so
// its values are written as typed.
bool FilterDialog::_is_text_or_date() const {
  const auto type = tavrixcore::ValueType::of_known_name(selected_column_type);
  return type && (type->is_text() || type->is_date());
}

// Every result is labelled UTC without converting the clock time, so 10:00 stays 10:00 whatever
// zone the value came from.
std::optional<QDateTime> FilterDialog::_cell_date_time(const QVariant& value) {
  const QTimeZone utc = QTimeZone::utc();
  if (value.metaType().id() == qMetaTypeId<tavrixcore::Timestamp>()) {
    // The grid writes a time stamp's own fields; the edit runs in UTC, so the same fields are shown.
    const qint64 ns = value.value<tavrixcore::Timestamp>().ns_since_epoch;
    // Division cuts toward zero, so a time before 1970 with a remainder needs one millisecond
    // less: -1500000 ns gives -1, then -2.
    const qint64 ms = ns / 1000000 - ((ns % 1000000) < 0 ? 1 : 0);
    return QDateTime::fromMSecsSinceEpoch(ms, utc);
  }
  if (value.metaType().id() == QMetaType::QDateTime) {
    const QDateTime dt = value.toDateTime();
    return QDateTime(dt.date(), dt.time(), utc);
  }
  if (value.metaType().id() == QMetaType::QDate) return QDateTime(value.toDate(), QTime(0, 0), utc);
  if (value.metaType().id() == QMetaType::QString) {
    // A format has to fit the whole text, so a time with milliseconds falls through to the second
    // one. A date alone gives midnight.
    for (const char* format : {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd"}) {
      QDateTime dt = QDateTime::fromString(value.toString(), QLatin1String(format));
      if (dt.isValid()) return QDateTime(dt.date(), dt.time(), utc);
    }
  }
  return std::nullopt;
}

void FilterDialog::_on_tip_button() { alert_box.information(TIP_TEXT); }

// Puts the value editors back to their plain state first and then adapts them to the new column's
// type. Clearing and refilling the conditions also runs _on_filter_condition_changed, so a Boolean
// column, which starts at "Is True", has its value editors disabled straight away.
void FilterDialog::_on_column_name_changed() {
  ui.filterConditionComboBox->clear();
  ui.filterValueLineEdit->clear();
  ui.filterValueDateTimeEdit->clear();
  ui.filterValueLineEdit->setEnabled(true);
  ui.filterValueDateTimeEdit->setEnabled(true);
  ui.filterValueLineEdit->show();
  ui.filterValueDateTimeEdit->hide();
  ui.pickValueToolButton->show();
  ui.pickValueToolButton->setEnabled(true);
  // A pick belongs to the column it was made for. With the shown text empty, _on_add ignores the
  // value part that is left.
  _picked_text.clear();
  if (ui.columnNameComboBox->currentText() == SELECT_COLUMN) return;

  selected_column = ui.columnNameComboBox->currentText();
  // Entry 0 is the "Select column" placeholder, so entry 3 has its type at index 2. When there are
  // fewer types than columns the type is left empty.
  const int type_index = ui.columnNameComboBox->currentIndex() - 1;
  selected_column_type = type_index >= 0 && type_index < arr_type.size() ? arr_type[type_index] : QString();
  // A type of no known name takes the comparisons.
  const auto type = tavrixcore::ValueType::of_known_name(selected_column_type);
  if (type && type->is_bool()) {
    ui.filterConditionComboBox->addItems(BOOL_CONDITIONS);
    ui.filterValueLineEdit->hide();
    ui.pickValueToolButton->hide();
  } else if (type && type->is_date()) {
    ui.filterConditionComboBox->addItems(DATE_CONDITIONS);
    ui.filterValueLineEdit->hide();
    ui.filterValueDateTimeEdit->show();
    const std::optional<QDateTime> cell = _cell_date_time(selected_cell_value);
    if (cell) {
      ui.filterValueDateTimeEdit->setDateTime(*cell);
    } else {
      // Date and time are set separately, so the local clock's fields are shown as they are,
      // without a time zone.
      const QDateTime now = QDateTime::currentDateTime();
      ui.filterValueDateTimeEdit->setDate(now.date());
      ui.filterValueDateTimeEdit->setTime(now.time());
    }
  } else if (type && type->is_text()) {
    ui.filterConditionComboBox->addItems(TEXT_CONDITIONS);
  } else {
    ui.filterConditionComboBox->addItems(DATE_CONDITIONS);
  }
}

// Enables everything before it looks at the condition, so that leaving "Is Blank" for "== Equals"
// makes the value editable again.
void FilterDialog::_on_filter_condition_changed() {
  ui.filterValueLineEdit->setEnabled(true);
  ui.filterValueDateTimeEdit->setEnabled(true);
  ui.pickValueToolButton->setEnabled(true);
  const QString condition = ui.filterConditionComboBox->currentText();
  if (starts_with_any(condition, NO_VALUE_CONDITIONS)) {
    ui.filterValueLineEdit->setEnabled(false);
    ui.filterValueLineEdit->clear();
    ui.filterValueDateTimeEdit->setEnabled(false);
    ui.pickValueToolButton->setEnabled(false);
  }
  // List conditions open the picker at once. After a cancel the condition stays and the value is
  // as before.
  if (starts_with_any(condition, LIST_CONDITIONS)) _on_pick_value();
}

// Takes over the checked values of the picker. One value is shown as plain text with its quoted
// form kept aside; several are shown as the finished list, such as [3, 5] for a number column.
void FilterDialog::_on_pick_value() {
  if (selected_column.isEmpty()) {
    alert_box.error(QStringLiteral("Please select a column to pick values."), {}, {}, {}, false, true);
    return;
  }
  PickUniqueValueDialog picker(this, unique_value_provider, selected_column,
                               tavrixcore::ValueType::of_name(selected_column_type));
  if (picker.exec() != QDialog::Accepted) return;
  const bool quoted = _is_text_or_date();
  QStringList texts, parts;
  // Row 0 is skipped and does not count as a value.
  for (int row = 1; row < picker.ui.listWidget->count(); ++row) {
    const QListWidgetItem* item = picker.ui.listWidget->item(row);
    if (item->checkState() != Qt::Checked) continue;
    // The role tells a missing value from a text that happens to read "BLANK", which is quoted
    // like other texts.
    if (item->data(PickUniqueValueDialog::MISSING_ROLE).toBool()) {
      texts << BLANK_KEYWORD;
      parts << BLANK_KEYWORD;
    } else {
      texts << item->text();
      parts << (quoted ? FilterExpr::text_literal(item->text()) : item->text());
    }
  }
  // With nothing checked, an earlier pick and the value shown stay in force.
  if (texts.isEmpty()) return;
  if (texts.size() == 1) {
    _picked_text = texts.first();
    _picked_value_part = parts.first();
  } else {
    _picked_text = QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    _picked_value_part = _picked_text;
  }
  ui.filterValueLineEdit->setText(_picked_text);
  // From here on the pick is the value, also for a date column: _on_add reads the date edit only
  // while it is not hidden.
  ui.filterValueDateTimeEdit->hide();
  ui.filterValueLineEdit->show();
}

// Builds a term as column, operator and value, then joins it to the expression. It returns early,
// leaving the expression alone, when the column, condition or value is missing.
void FilterDialog::_on_add() {
  const QString column = ui.columnNameComboBox->currentText();
  if (column == SELECT_COLUMN) {
    alert_box.error(QStringLiteral("Please select a column to filter."), {}, {}, {}, false, true);
    return;
  }
  const QString condition = ui.filterConditionComboBox->currentText();
  const Operator* op = nullptr;
  for (const Operator& o : OPERATORS)
    if (condition.startsWith(o.prefix)) {
      op = &o;
      break;
    }
  if (!op) return;  // no condition yet

  QString value_part;
  if (op->has_value) {
    // isHidden asks whether the edit itself was hidden, as a pick does, and not whether it can be
    // seen on the screen.
    const bool date_edit =
        selected_column_type.startsWith(QLatin1String("date")) && !ui.filterValueDateTimeEdit->isHidden();
    QString value;
    if (date_edit) {
      value = ui.filterValueDateTimeEdit->text();
    } else {
      value = ui.filterValueLineEdit->text();
      // Emptied so that the next term cannot silently reuse this value.
      ui.filterValueLineEdit->clear();
    }
    if (value.isEmpty()) {
      alert_box.error(QStringLiteral("Please enter values to filter on,\nor select them using the ... button."), {}, {},
                      {}, false, true);
      return;
    }
    // A pick that was not edited uses its stored form. Other text is quoted for text and date
    // columns, unless it starts with "[" and so is taken as a ready list; for the remaining types
    // it is written as typed.
    if (!date_edit && !_picked_text.isEmpty() && value == _picked_text)
      value_part = _picked_value_part;
    else if (_is_text_or_date() && !value.startsWith(QLatin1Char('[')))
      value_part = FilterExpr::text_literal(value);
    else
      value_part = value;
    if (!date_edit) _picked_text.clear();
  }
  QString term = FilterExpr::column_ref(column) + op->text + value_part;
  if (op->closes) term += QLatin1Char(')');

  const QString expression = ui.filterTextEdit->toPlainText();
  const QString trimmed = expression.trimmed();
  QString new_text;
  // A trailing "and" or "or" typed by the user is used as the link; otherwise " and" and a line
  // break are put in. The blank in the test keeps a word such as "brand" from counting as an
  // operator.
  if (trimmed.isEmpty())
    new_text = term;
  else if (trimmed.endsWith(QLatin1String(" and")) || trimmed.endsWith(QLatin1String(" or")))
    new_text = expression + QLatin1Char(' ') + term;
  else
    new_text = expression + QStringLiteral(" and\n") + term;
  ui.filterTextEdit->setPlainText(new_text);
}

void FilterDialog::set_retry(const QString& filter_text, const QString& message) {
  ui.filterTextEdit->setPlainText(filter_text);
  message_label->show_message(message);
}

// With an empty box the values in the upper part are added first, so a single condition needs no
// click on Add. An expression that fails to compile keeps the dialog open; an empty one is not
// compiled.
void FilterDialog::_on_ok() {
  if (ui.filterTextEdit->toPlainText().trimmed().isEmpty()) _on_add();
  const QString text = ui.filterTextEdit->toPlainText();
  if (!text.trimmed().isEmpty()) {
    if (const auto error = tavrixcore::LangText::filter_error(text, arr_column, arr_type)) {
      message_label->show_message(*error);
      ui.filterTextEdit->setFocus();
      return;
    }
  }
  accept();
}
