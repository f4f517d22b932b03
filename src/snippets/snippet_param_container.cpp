#include "snippets/snippet_param_container.h"

#include <QDateTime>
#include <QDoubleValidator>
#include <QFontMetrics>
#include <QIntValidator>
#include <QLabel>
#include <QRegularExpression>
#include <QTimeZone>

#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/value_text.h"
#include "ui_form_snippet_param.h"

using tavrixcore::SnippetParamTypes;

namespace {

bool is_number(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

// Numbers (true and false as 1 and 0) compare by value; a text never equals a number.
bool same_value(const QVariant& a, const QVariant& b) {
  if (!a.isValid() || !b.isValid()) return false;
  if (is_number(a) && is_number(b)) return a.toDouble() == b.toDouble();
  if (is_number(a) != is_number(b)) return false;
  return a == b;
}

const QString DATE_FORMAT = QStringLiteral("yyyy-MM-dd");
const QString DATE_TIME_FORMAT = QStringLiteral("yyyy-MM-dd hh:mm:ss");

}  // namespace

tavrixcore::Logger& SnippetParamContainer::logger() {
  static tavrixcore::Logger& shared = tavrixcore::log_manager_glbl().get_logger();
  return shared;
}

SnippetParamContainer::SnippetParamContainer(QWidget* parent, tavrixcore::SnippetParam snippet_param,
                                             QStringList column_list, int param_label_width)
    : ui(std::make_unique<Ui_SnippetParamForm>()),
      column_list(std::move(column_list)),
      alert_box(parent),
      snippet_param(std::move(snippet_param)),
      param_label_width(param_label_width) {
  ui->setupUi(parent);
  _adjust_visible_state();
  _attach_event_handlers();
  _fill_widget_values();
  _handle_help_and_spacer_status();
}

SnippetParamContainer::~SnippetParamContainer() = default;

int SnippetParamContainer::get_text_width(const QString& string) {
  // One never-shown label lends its font to every measurement; kept for the life of the process.
  static QLabel* static_label = new QLabel();
  return QFontMetrics(static_label->font()).horizontalAdvance(string) + 2 * PARAM_LABEL_INDENT;
}

QString SnippetParamContainer::value_text(const QVariant& value) { return tavrixcore::value_text(value); }

QVariant SnippetParamContainer::convert_type(SnippetParamTypes type, const QVariant& val) {
  if (!val.isValid() || val.isNull()) return {};
  if (val.typeId() == QMetaType::QString && val.toString().isEmpty()) return {};
  const bool is_text = val.typeId() == QMetaType::QString;
  switch (type) {
    case SnippetParamTypes::INT: {
      if (!is_text) {
        if (val.typeId() == QMetaType::Double || val.typeId() == QMetaType::Float)
          return QVariant(static_cast<qint64>(val.toDouble()));
        if (is_number(val)) return QVariant(val.toLongLong());
      }
      static const QRegularExpression re(QStringLiteral(R"(^[+-]?[0-9]+$)"));
      const QString t = val.toString().trimmed();
      bool ok = re.match(t).hasMatch();
      const qint64 n = ok ? t.toLongLong(&ok) : 0;
      if (!ok) throw tavrixcore::InvalidInputError(QStringLiteral("'%1' is not an integer").arg(val.toString()));
      return QVariant(n);
    }
    case SnippetParamTypes::FLOAT: {
      if (!is_text && is_number(val)) return QVariant(val.toDouble());
      static const QRegularExpression re(QStringLiteral(R"(^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$)"));
      const QString t = val.toString().trimmed();
      bool ok = re.match(t).hasMatch();
      const double d = ok ? t.toDouble(&ok) : 0.0;
      if (!ok) throw tavrixcore::InvalidInputError(QStringLiteral("'%1' is not a number").arg(val.toString()));
      return QVariant(d);
    }
    case SnippetParamTypes::BOOL:
      return QVariant(value_text(val).toLower() == QLatin1String("true"));
    default:
      return val;
  }
}

void SnippetParamContainer::_adjust_visible_state() {
  ui->param_label->setMinimumSize(param_label_width, 0);
  ui->param_label->setMaximumSize(param_label_width, 100);
  ui->param_label->setIndent(PARAM_LABEL_INDENT);
  const SnippetParamTypes type = snippet_param.param_type;
  is_date_time = type == SnippetParamTypes::DATE || type == SnippetParamTypes::DATE_TIME;
  is_combo = !is_date_time &&
             (snippet_param.is_column || type == SnippetParamTypes::BOOL || snippet_param.enum_values.has_value());
  is_edit = !is_combo && !is_date_time;
  ui->param_datetime->setVisible(is_date_time);
  ui->param_combo->setVisible(is_combo);
  ui->param_edit->setVisible(is_edit);
  ui->param_add_button->setVisible(snippet_param.is_list);
  ui->param_list_widget->setVisible(false);
  ui->param_remove_button->setVisible(false);
  if (type == SnippetParamTypes::INT)
    ui->param_edit->setValidator(new QIntValidator(ui->param_edit));
  else if (type == SnippetParamTypes::FLOAT)
    ui->param_edit->setValidator(new QDoubleValidator(ui->param_edit));
  else if (type == SnippetParamTypes::DATE)
    ui->param_datetime->setDisplayFormat(DATE_FORMAT);
  else if (type == SnippetParamTypes::DATE_TIME)
    ui->param_datetime->setDisplayFormat(DATE_TIME_FORMAT);
}

void SnippetParamContainer::_attach_event_handlers() {
  QObject::connect(ui->param_add_button, &QToolButton::clicked, ui->param_add_button,
                   [this] { _on_param_add_button_clicked(); });
  QObject::connect(ui->param_remove_button, &QToolButton::clicked, ui->param_remove_button,
                   [this] { _on_param_remove_button_clicked(); });
}

void SnippetParamContainer::_fill_widget_values() {
  ui->param_label->setText(snippet_param.label_text);
  ui->param_help_label->setText(snippet_param.docs.value_or(QString()));
  const QVariant& def = snippet_param.default_value;
  if (is_combo) {
    ui->param_combo->clear();
    ui->param_combo->addItem(QString(), QVariant());
    if (snippet_param.enum_values) {
      for (const QVariantMap& entry : *snippet_param.enum_values) {
        const QVariant v = entry.value(QStringLiteral("value"));
        ui->param_combo->addItem(value_text(v), v);
      }
    } else if (snippet_param.is_column) {
      for (const QString& name : column_list) ui->param_combo->addItem(name, name);
    } else if (snippet_param.param_type == SnippetParamTypes::BOOL) {
      ui->param_combo->addItem(QStringLiteral("True"), true);
      ui->param_combo->addItem(QStringLiteral("False"), false);
    }
    if (def.isValid() && !def.isNull()) {
      for (int i = 0; i < ui->param_combo->count(); ++i) {
        if (same_value(ui->param_combo->itemData(i), def)) {
          ui->param_combo->setCurrentIndex(i);
          break;
        }
      }
    }
  } else if (is_edit) {
    if (def.isValid() && !def.isNull()) ui->param_edit->setText(value_text(def));
  } else if (def.typeId() == QMetaType::QString) {
    // A date default in the editor's own forms is shown; any other default leaves the editor's start.
    const QString text = def.toString().trimmed();
    for (const QString& format : {DATE_TIME_FORMAT, DATE_FORMAT}) {
      QDateTime dt = QDateTime::fromString(text, format);
      if (!dt.isValid()) continue;
      dt.setTimeZone(QTimeZone::utc());
      ui->param_datetime->setDateTime(dt);
      break;
    }
  }
}

void SnippetParamContainer::_handle_help_and_spacer_status() {
  const bool list_has_items = ui->param_list_widget->count() > 0;
  const bool has_help = snippet_param.docs.has_value();
  ui->param_help_label->setVisible(has_help && !list_has_items);
  ui->right_spacer_widget->setVisible(list_has_items || !has_help);
}

QVariant SnippetParamContainer::get_current_value(bool remove_current_value, bool ignore_list_items) {
  try {
    QVariant single;
    if (is_date_time) {
      single = ui->param_datetime->text();
    } else if (is_combo) {
      single = _convert_type(ui->param_combo->currentData());
      if (remove_current_value) ui->param_combo->setCurrentIndex(0);
    } else {
      single = _convert_type(ui->param_edit->text());
      if (remove_current_value) ui->param_edit->setText(QString());
    }
    if (ignore_list_items || !snippet_param.is_list) return single;
    QVariantList items;
    for (int i = 0; i < ui->param_list_widget->count(); ++i)
      items << (is_date_time ? QVariant(ui->param_list_widget->item(i)->text())
                             : _convert_type(ui->param_list_widget->item(i)->text()));
    // Zero and false are values; only absent (or an empty text, already absent) is empty.
    if (items.isEmpty() && single.isValid()) items << single;
    return items;
  } catch (...) {
    logger().error(QStringLiteral("Could not get value for snippet param ") + snippet_param.name, true);
    return {};
  }
}

void SnippetParamContainer::_on_param_add_button_clicked() {
  const QVariant value = get_current_value(true, true);
  if (!value.isValid()) {
    alert_box.error(QStringLiteral("Please enter value for '%1' to add to the list").arg(snippet_param.name_for_users),
                    {}, {}, std::nullopt, false, true);
    return;
  }
  ui->param_list_widget->setVisible(true);
  ui->param_list_widget->addItem(value_text(value));
  ui->param_remove_button->setVisible(true);
  ui->param_help_label->setVisible(false);
  _handle_help_and_spacer_status();
}

void SnippetParamContainer::_on_param_remove_button_clicked() {
  const auto selected = ui->param_list_widget->selectedItems();
  if (selected.isEmpty()) {
    alert_box.error(
        QStringLiteral("Please select items to remove from the list of '%1'").arg(snippet_param.name_for_users), {}, {},
        std::nullopt, false, true);
    return;
  }
  for (QListWidgetItem* item : selected) delete ui->param_list_widget->takeItem(ui->param_list_widget->row(item));
  if (ui->param_list_widget->count() == 0) {
    ui->param_list_widget->setVisible(false);
    ui->param_remove_button->setVisible(false);
  }
  _handle_help_and_spacer_status();
}
