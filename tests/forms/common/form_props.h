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

// Every named widget and layout below the top: each member "name Class parent" found once with that class and
// parent, and nothing named beyond them. Qt's own children (qt_ names, a tab bar's scroll buttons) are left out.
inline void check_members(const QWidget* top, const QStringList& members) {
  QStringList expected_names;
  for (const QString& entry : members) {
    const QStringList p = entry.split(' ');
    QCOMPARE(p.size(), 3);
    expected_names << p[0];
    const QList<QObject*> found = top->findChildren<QObject*>(p[0]);
    QVERIFY2(found.size() == 1, qPrintable(entry));
    QObject* o = found.first();
    QCOMPARE(o->metaObject()->className(), p[1].toLatin1().constData());
    QVERIFY2(o->parent(), qPrintable(entry));
    QCOMPARE(QString(p[0] + " " + o->parent()->objectName()), QString(p[0] + " " + p[2]));
  }
  QStringList named;
  for (QObject* o : top->findChildren<QObject*>()) {
    if (o->objectName().isEmpty() || o->objectName().startsWith("qt_")) continue;
    if (qobject_cast<QTabBar*>(o->parent())) continue;
    if (!(o->isWidgetType() || qobject_cast<QLayout*>(o))) continue;
    named << o->objectName();
  }
  named.sort();
  expected_names.sort();
  QCOMPARE(named, expected_names);
}

// A layout's margins; -1 stands for what an untouched layout in the same place gets (on a window, on a child
// widget, or nested in another layout), whose spacing is also given.
inline void check_margins(const QLayout* l, const QList<int>& margins, int* default_spacing = nullptr) {
  QWidget window;
  auto* child_widget = new QWidget(&window);
  auto* plain_window = new QVBoxLayout(&window);
  auto* plain_child = new QVBoxLayout(child_widget);
  auto* plain_nested = new QVBoxLayout;
  plain_window->addLayout(plain_nested);
  auto* owner = qobject_cast<QWidget*>(l->parent());
  const QLayout* plain = !owner ? plain_nested : owner->isWindow() ? plain_window : plain_child;
  const QMargins def = plain->contentsMargins();
  const QMargins m = l->contentsMargins();
  QCOMPARE(m.left(), margins[0] < 0 ? def.left() : margins[0]);
  QCOMPARE(m.top(), margins[1] < 0 ? def.top() : margins[1]);
  QCOMPARE(m.right(), margins[2] < 0 ? def.right() : margins[2]);
  QCOMPARE(m.bottom(), margins[3] < 0 ? def.bottom() : margins[3]);
  if (default_spacing) *default_spacing = plain->spacing();
}

// Shows the dialog, clicks one standard button of the box and checks how the dialog finished (-1: still open).
inline void check_finish(QDialog* top, const QString& box, int button, int result) {
  int finished_with = -1;
  QObject::connect(top, &QDialog::finished, top, [&](int r) { finished_with = r; });
  top->show();
  QVERIFY(QTest::qWaitForWindowExposed(top));
  auto* bb = top->findChild<QDialogButtonBox*>(box);
  QVERIFY(bb);
  QTest::mouseClick(bb->button(QDialogButtonBox::StandardButton(button)), Qt::LeftButton);
  QCOMPARE(finished_with, result);
  QCOMPARE(top->isVisible(), result < 0);
}

}  // namespace form_checks
