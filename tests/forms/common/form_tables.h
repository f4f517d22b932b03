#pragma once

#include <QtTest>
#include <QtWidgets>

// Table checks shared by the form tests: a form's named members, layout items, margins, properties, texts and
// on-screen limits written as short texts, so that each form's expectations read as rows of a table.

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
inline QMap<QString, QString> texts(const QWidget* d) {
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
inline void overwrite_texts(QWidget* d, const QString& text) {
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

// The margins a layout untouched by the form gets in the same place: on a window, on a child widget, or
// nested in another layout; that layout's spacing is also given.
inline QMargins untouched_margins(const QLayout* l, int* spacing = nullptr) {
  QWidget window;
  auto* child_widget = new QWidget(&window);
  auto* plain_window = new QVBoxLayout(&window);
  auto* plain_child = new QVBoxLayout(child_widget);
  auto* plain_nested = new QVBoxLayout;
  plain_window->addLayout(plain_nested);
  auto* owner = qobject_cast<QWidget*>(l->parent());
  const QLayout* plain = !owner ? plain_nested : owner->isWindow() ? plain_window : plain_child;
  if (spacing) *spacing = plain->spacing();
  return plain->contentsMargins();
}

// A layout's margins (left, top, right, bottom); -1 stands for what an untouched layout in the same place gets,
// whose spacing is also given.
inline void check_margins(const QLayout* l, const QList<int>& margins, int* default_spacing = nullptr) {
  QCOMPARE(margins.size(), 4);
  const QMargins def = untouched_margins(l, default_spacing);
  const QMargins m = l->contentsMargins();
  QCOMPARE(m.left(), margins[0] < 0 ? def.left() : margins[0]);
  QCOMPARE(m.top(), margins[1] < 0 ? def.top() : margins[1]);
  QCOMPARE(m.right(), margins[2] < 0 ? def.right() : margins[2]);
  QCOMPARE(m.bottom(), margins[3] < 0 ? def.bottom() : margins[3]);
}

// Every entry "name Class parent" exists once with that class and parent, and nothing else is named. Qt's own
// children (qt_ names, a tab bar's scroll buttons) are left out.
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
  // Nothing named beyond the members: no stray widget or layout.
  QStringList named;
  for (QObject* o : top->findChildren<QObject*>()) {
    if (o->objectName().isEmpty() || o->objectName().startsWith("qt_")) continue;
    if (!(o->isWidgetType() || qobject_cast<QLayout*>(o))) continue;
    if (qobject_cast<QTabBar*>(o->parent())) continue;  // the tab bar's own scroll buttons
    named << o->objectName();
  }
  named.sort();
  expected_names.sort();
  QCOMPARE(named, expected_names);
}

// Each "object.property=value" reads as expected (see prop_text).
inline void check_properties(const QWidget* top, const QStringList& props) {
  for (const QString& p : props) {
    const QString target = p.section('=', 0, 0);
    const QString expected = p.section('=', 1);
    const QString name = target.section('.', 0, 0);
    auto* o = top->findChild<QObject*>(name);
    QVERIFY2(o, qPrintable(name));
    QCOMPARE(QString(name + "." + prop_text(o, qPrintable(target.section('.', 1)))), QString(name + "." + expected));
  }
}

// Each limit holds on screen: "object.w>=N", "object.h<=N", "a.x<b.x", "a.r==b.r" (r: right edge), with
// geometry measured in the top widget's coordinates.
inline void check_limits(QWidget* top, const QStringList& limits) {
  const QRegularExpression re(R"(^(\w+)\.([whxyr])(<=|>=|<|>|==)(\d+|\w+\.[whxyr])$)");
  for (const QString& limit : limits) {
    const auto m = re.match(limit);
    QVERIFY2(m.hasMatch(), qPrintable(limit));
    auto* w = top->findChild<QWidget*>(m.captured(1));
    QVERIFY2(w, qPrintable(limit));
    auto measure = [&](QWidget* x, QChar what) {
      const QRect g(x->mapTo(top, QPoint(0, 0)), x->size());
      return what == 'w'   ? g.width()
             : what == 'h' ? g.height()
             : what == 'x' ? g.x()
             : what == 'r' ? g.x() + g.width()
                           : g.y();
    };
    const int left = measure(w, m.captured(2).at(0));
    int right;
    if (m.captured(4).contains('.')) {
      auto* other = top->findChild<QWidget*>(m.captured(4).section('.', 0, 0));
      QVERIFY2(other, qPrintable(limit));
      right = measure(other, m.captured(4).section('.', 1).at(0));
    } else {
      right = m.captured(4).toInt();
    }
    const QString op = m.captured(3);
    const bool ok = op == "<="   ? left <= right
                    : op == ">=" ? left >= right
                    : op == ">"  ? left > right
                    : op == "==" ? left == right
                                 : left < right;
    QVERIFY2(ok, qPrintable(QString("%1 (%2 vs %3)").arg(limit).arg(left).arg(right)));
  }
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
