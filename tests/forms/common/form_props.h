#pragma once

#include <QtTest>
#include <QtWidgets>

// Form properties and layout items as short texts, for table-driven form tests.

namespace form_checks {

inline QString policy_name(QSizePolicy::Policy p) {
  return QString::fromLatin1(QMetaEnum::fromType<QSizePolicy::Policy>().valueToKey(p));
}

inline QString policy_text(const QSizePolicy& p) {
  QString s = policy_name(p.horizontalPolicy()) + "/" + policy_name(p.verticalPolicy());
  if (p.horizontalStretch() || p.verticalStretch())
    s += QString(" stretch %1/%2").arg(p.horizontalStretch()).arg(p.verticalStretch());
  return s;
}

inline QString align_text(Qt::Alignment a) {
  QStringList parts;
  const QList<QPair<Qt::AlignmentFlag, const char*>> names{{Qt::AlignLeft, "Left"},       {Qt::AlignRight, "Right"},
                                                           {Qt::AlignHCenter, "HCenter"}, {Qt::AlignJustify, "Justify"},
                                                           {Qt::AlignTop, "Top"},         {Qt::AlignBottom, "Bottom"},
                                                           {Qt::AlignVCenter, "VCenter"}};
  for (const auto& [flag, name] : names)
    if (a & flag) parts << name;
  return parts.join('|');
}

// One layout item: a widget or layout by name, a spacer by its size and policies; "@" gives an alignment.
inline QString item_text(QLayoutItem* item) {
  QString s;
  if (QWidget* w = item->widget())
    s = w->objectName();
  else if (QLayout* l = item->layout())
    s = l->objectName();
  else if (QSpacerItem* sp = item->spacerItem())
    s = QString("~%1x%2 %3")
            .arg(sp->sizeHint().width())
            .arg(sp->sizeHint().height())
            .arg(policy_text(sp->sizePolicy()));
  if (item->alignment()) s += "@" + align_text(item->alignment());
  return s;
}

// A layout's items in insertion order: box items with "+n" for a stretch, grid items prefixed "row,col"
// (and a span when larger than one cell), form items prefixed with the row and L or F for the role.
inline QStringList items_of(QLayout* layout) {
  QStringList out;
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    QString s = item_text(item);
    if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
      if (box->stretch(i)) s += QString(" +%1").arg(box->stretch(i));
    } else if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
      int r, c, rs, cs;
      grid->getItemPosition(i, &r, &c, &rs, &cs);
      QString pos = QString("%1,%2").arg(r).arg(c);
      if (rs != 1 || cs != 1) pos += QString(" span %1x%2").arg(rs).arg(cs);
      s = pos + " " + s;
    } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
      int r;
      QFormLayout::ItemRole role;
      form->getItemPosition(i, &r, &role);
      s = QString("%1%2 ").arg(r).arg(role == QFormLayout::LabelRole ? "L" : "F") + s;
    }
    out << s;
  }
  return out;
}

// A property as text: enums by key, sizes as WxH, size policies as H/V, fonts by weight, images as present.
inline QString prop_text(const QObject* o, const char* name) {
  const QMetaObject* mo = o->metaObject();
  const int idx = mo->indexOfProperty(name);
  if (idx < 0) return QStringLiteral("<no property>");
  const QMetaProperty mp = mo->property(idx);
  const QVariant v = mp.read(o);
  if (mp.isEnumType()) {
    const QMetaEnum e = mp.enumerator();
    if (QByteArray(e.name()) == "Alignment") return align_text(Qt::Alignment(v.toInt()));
    if (e.isFlag()) return QString::fromLatin1(e.valueToKeys(v.toInt()));
    return QString::fromLatin1(e.valueToKey(v.toInt()));
  }
  switch (v.typeId()) {
    case QMetaType::QSize:
      return QString("%1x%2").arg(v.toSize().width()).arg(v.toSize().height());
    case QMetaType::QSizePolicy:
      return policy_text(v.value<QSizePolicy>());
    case QMetaType::QFont:
      return v.value<QFont>().bold() ? "bold" : "normal";
    case QMetaType::QPixmap:
      return v.value<QPixmap>().isNull() ? "none" : "image";
    case QMetaType::QIcon:
      return v.value<QIcon>().isNull() ? "none" : "image";
    case QMetaType::Bool:
      return v.toBool() ? "true" : "false";
    default:
      return v.toString();
  }
}

// Every text a user or controller sets, by object name.
inline QMap<QString, QString> texts(const QDialog* d) {
  QMap<QString, QString> out{{"#title", d->windowTitle()}};
  for (const QWidget* w : d->findChildren<QWidget*>()) {
    if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
    if (auto* l = qobject_cast<const QLabel*>(w)) out.insert(w->objectName(), l->text());
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) out.insert(w->objectName(), b->text());
    if (auto* g = qobject_cast<const QGroupBox*>(w)) out.insert(w->objectName(), g->title());
    if (auto* e = qobject_cast<const QLineEdit*>(w)) {
      out.insert(w->objectName(), e->text());
      out.insert(w->objectName() + "#placeholder", e->placeholderText());
    }
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) out.insert(w->objectName(), e->toPlainText());
    out.insert(w->objectName() + "#tip", w->toolTip());
  }
  return out;
}

// Overwrites every text found by texts(), as a controller filling the form would.
inline void overwrite_texts(QDialog* d, const QString& text) {
  d->setWindowTitle(text);
  for (QWidget* w : d->findChildren<QWidget*>()) {
    if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
    if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
    if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(text);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      e->setText(text);
      e->setPlaceholderText(text);
    }
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->setPlainText(text);
    w->setToolTip(text);
  }
}

// Answers every lookup with its context and source, so that the context a form uses shows.
class ContextTranslator : public QTranslator {
 public:
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    return QString::fromUtf8(context) + ":" + QString::fromUtf8(source);
  }
};

}  // namespace form_checks
