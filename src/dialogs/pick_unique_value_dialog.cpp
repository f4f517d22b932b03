/*
 * Offers the distinct values of one column as a list of tickable rows. The constructor shows a
 * loading text and hands the provider a receiver; when the answer arrives, the values are sorted,
 * the list is rebuilt and the title gets the count. Missing values are moved to the front before
 * sorting, and the rest is ordered either by kind and value or, for an exact decimal column, by
 * numeric value of the text. The tick marks live in the list widget alone.
 */
#include "dialogs/pick_unique_value_dialog.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "foundation/app_def.h"
#include "tavrixcore/frame/timestamp.h"
#include "tavrixcore/frame/value_text.h"

using tavrixcore::Timestamp;

namespace {

// Rows can be ticked and selected, but their text cannot be edited.
constexpr Qt::ItemFlags VALUE_FLAGS = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;

// Booleans count as numbers, so false sorts as 0 and true as 1 among them.
bool is_number(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}

// Kinds sort apart (numbers, then times, then texts); within a kind by value.
int kind_rank(const QVariant& v) {
  if (is_number(v)) return 0;
  const int id = v.metaType().id();
  if (id == qMetaTypeId<Timestamp>() || id == QMetaType::QDateTime || id == QMetaType::QDate) return 1;
  return 2;
}

bool value_less(const QVariant& a, const QVariant& b) {
  const int ra = kind_rank(a), rb = kind_rank(b);
  // Values of different kinds are never compared by content; the rank alone decides.
  if (ra != rb) return ra < rb;
  const int ida = a.metaType().id(), idb = b.metaType().id();
  if (ra == 0) {
    const bool fa = ida == QMetaType::Double || ida == QMetaType::Float;
    const bool fb = idb == QMetaType::Double || idb == QMetaType::Float;
    // Two integers are compared as integers, because a double cannot tell 9007199254740992 from
    // 9007199254740993.
    if (!fa && !fb) {
      if (ida == QMetaType::ULongLong || idb == QMetaType::ULongLong) return a.toULongLong() < b.toULongLong();
      return a.toLongLong() < b.toLongLong();
    }
    // Reached when at least one side is floating point, so 2 and 2.5 compare by value.
    return a.toDouble() < b.toDouble();
  }
  if (ra == 1) {
    // Timestamps are compared by their nanoseconds, because QDateTime resolves milliseconds only
    // and would treat close values as equal.
    if (ida == qMetaTypeId<Timestamp>() && idb == qMetaTypeId<Timestamp>())
      return a.value<Timestamp>().ns_since_epoch < b.value<Timestamp>().ns_since_epoch;
    const auto as_dt = [](const QVariant& v) {
      return v.metaType().id() == qMetaTypeId<Timestamp>() ? v.value<Timestamp>().to_qdatetime() : v.toDateTime();
    };
    return as_dt(a) < as_dt(b);
  }
  // Case-sensitive order follows the character codes, so "Z" comes before "a".
  return QString::compare(a.toString(), b.toString(), Qt::CaseSensitive) < 0;
}

// Exact decimals by value; a text that is no number after them, in text order.
bool decimal_less(const QVariant& a, const QVariant& b) {
  const std::optional<int> c = tavrixcore::exact_decimal_compare(a.toString(), b.toString());
  // Numeric order puts "9" before "10", which plain text order would reverse.
  return c ? *c < 0 : value_less(a, b);
}

}  // namespace

PickUniqueValueDialog::PickUniqueValueDialog(QWidget* parent, const Provider& unique_value_provider,
                                             const QString& selected_column, const tavrixcore::ValueType& value_type)
    : TVXDialog(parent), value_type(value_type) {
  ui.setupUi(this);
  this->unique_value_provider = unique_value_provider;
  this->selected_column = selected_column;
  ui.listWidget->clear();
  // The placeholder and the loading title are set before the provider is called, since it may
  // answer within that very call, and the answer replaces both.
  ui.listWidget->addItem(QStringLiteral("Calculating unique values"));
  setWindowTitle(QStringLiteral("Loading unique values for ") + selected_column + QStringLiteral(".."));
  // The receiver captures this dialog, so the dialog must still exist when the answer is
  // delivered. Without a provider the loading text stays.
  if (this->unique_value_provider)
    this->unique_value_provider(selected_column, AppDef::MAX_UNIQUE_VALUES_TO_GET,
                                [this](const QVariantList& values) { _on_unique_value_received(values); });
}

bool PickUniqueValueDialog::is_missing(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return true;
  const int id = value.metaType().id();
  // NaN needs its own test, because a variant holding it is valid and not null.
  if (id == QMetaType::Double || id == QMetaType::Float) return std::isnan(value.toDouble());
  return false;
}

QString PickUniqueValueDialog::item_text(const QVariant& value) {
  if (is_missing(value)) return BLANK_TEXT;
  return tavrixcore::value_text(value);
}

void PickUniqueValueDialog::_on_unique_value_received(const QVariantList& unique_values) {
  this->unique_values = unique_values;
  // The count includes missing values, as it is taken from the whole answer.
  setWindowTitle(selected_column + QStringLiteral(" (") + QString::number(this->unique_values.size()) +
                 QStringLiteral(" unique values)"));
  // Missing values go to the top anyway; keeping them out of the comparison keeps the order strict.
  std::stable_partition(this->unique_values.begin(), this->unique_values.end(), is_missing);
  // If every value is missing this is the end of the list, and the sort below has an empty range.
  const auto first_value =
      std::find_if_not(this->unique_values.begin(), this->unique_values.end(), &PickUniqueValueDialog::is_missing);
  std::stable_sort(first_value, this->unique_values.end(), value_type.decimal ? decimal_less : value_less);

  ui.listWidget->clear();
  auto* select_all = new QListWidgetItem(SELECT_ALL);
  select_all->setCheckState(Qt::Unchecked);
  select_all->setFlags(VALUE_FLAGS);
  ui.listWidget->addItem(select_all);
  // The unique connection keeps a second answer from connecting the handler twice. Qt can detect
  // the duplicate only for a member function, not for a lambda.
  connect(ui.listWidget, &QListWidget::itemClicked, this, &PickUniqueValueDialog::_on_list_widget_clicked,
          Qt::UniqueConnection);
  for (const QVariant& v : std::as_const(this->unique_values)) {
    auto* item = new QListWidgetItem(item_text(v));
    item->setCheckState(Qt::Unchecked);
    item->setFlags(VALUE_FLAGS);
    if (is_missing(v)) {
      // The role is what tells this row from a real text value that reads the same.
      item->setData(MISSING_ROLE, true);
      // Row 1 is directly below "Select All", which must stay at row 0.
      ui.listWidget->insertItem(1, item);
    } else {
      ui.listWidget->addItem(item);
    }
  }
  // Only a full answer can have been cut short.
  if (this->unique_values.size() >= AppDef::MAX_UNIQUE_VALUES_TO_GET)
    alert_box.error(selected_column + QStringLiteral(" column has many unique values.\nOnly displaying first ") +
                    QString::number(AppDef::MAX_UNIQUE_VALUES_TO_GET) + QStringLiteral("."));
}

void PickUniqueValueDialog::_on_list_widget_clicked(QListWidgetItem* item) {
  if (!item || item->text() != SELECT_ALL) return;
  // The view has already applied the click at this point, so this is the new state of the "Select
  // All" row.
  const Qt::CheckState state = item->checkState();
  const int count = ui.listWidget->count();
  // Starts at 1 to skip "Select All" itself. Setting a state from code does not emit itemClicked,
  // so the handler is not entered again.
  for (int row = 1; row < count; ++row) ui.listWidget->item(row)->setCheckState(state);
}
