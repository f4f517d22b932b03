#pragma once

#include <QtTest>
#include <QtWidgets>
#include <functional>
#include <initializer_list>
#include <utility>

#include "common/form_checks.h"
#include "common/form_tables.h"

// The table checks the form tests share. A FormTable names the forms of one test file; each check builds the
// form of the current row's "form" column and reads its own columns, which its *_columns() declares.

namespace form_checks {

template <class Top = QDialog>
class FormTable {
 public:
  using Builder = BuiltOn<Top> (*)();
  // A property of an object as the table writes it.
  using Reader = QString (*)(const QObject*, const QString& prop);

  struct Entry {
    const char* name;
    Builder builder;
  };

  FormTable(std::initializer_list<Entry> forms) {
    for (const Entry& e : forms) forms_.append({QString::fromLatin1(e.name), e.builder});
  }

  // The form of that name; an empty top widget for a name the table does not know.
  BuiltOn<Top> build(const QString& form) const {
    for (const auto& [name, builder] : forms_)
      if (name == form) return builder();
    return {std::make_unique<Top>(), [] {}};
  }

  // "members": each "name Class parent" entry, and nothing else named.
  static void members_columns() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("members");
  }
  void members() const {
    QFETCH(QString, form);
    QFETCH(QStringList, members);
    const BuiltOn<Top> b = build(form);
    check_members(b.top.get(), members);
  }

  // "names": each "name:Class" entry names exactly one object of that class.
  static void named_objects_columns() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("names");
  }
  void named_objects() const {
    QFETCH(QString, form);
    QFETCH(QStringList, names);
    const BuiltOn<Top> b = build(form);
    for (const QString& entry : names) {
      const QList<QObject*> found = b.top->template findChildren<QObject*>(entry.section(':', 0, 0));
      QVERIFY2(found.size() == 1, qPrintable(entry));
      QCOMPARE(QString(found.first()->metaObject()->className()), entry.section(':', 1));
    }
  }

  // "layout", "items": a layout's items in order (items_of).
  static void layout_items_columns() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("items");
  }
  void layout_items() const {
    QFETCH(QString, form);
    QFETCH(QString, layout);
    QFETCH(QStringList, items);
    const BuiltOn<Top> b = build(form);
    auto* l = b.top->template findChild<QLayout*>(layout);
    QVERIFY2(l, qPrintable(layout));
    QCOMPARE(items_of(l), items);
  }

  // "props": each "object.property=value" reads so; and the form hides and disables nothing (pages behind a
  // stack's current one and a tab bar's scroll buttons aside).
  static void properties_columns() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("props");
  }
  void properties(Reader read = &prop_reader) const {
    QFETCH(QString, form);
    QFETCH(QStringList, props);
    const BuiltOn<Top> b = build(form);
    for (const QString& p : props) {
      const QString target = p.section('=', 0, 0);
      const QString name = target.section('.', 0, 0);
      auto* o = b.top->template findChild<QObject*>(name);
      QVERIFY2(o, qPrintable(name));
      QCOMPARE(QString(target + "=" + read(o, target.section('.', 1))), p);
    }
    for (const QWidget* w : b.top->template findChildren<QWidget*>()) {
      if (qobject_cast<QStackedWidget*>(w->parentWidget()) || qobject_cast<QTabBar*>(w->parentWidget())) continue;
      QVERIFY2(!w->isHidden() || w->objectName().startsWith("qt_"), qPrintable(w->objectName()));
      QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    }
  }

  // "box", "button", "result": a click on that standard button of the box ends the shown dialog so (-1: open).
  static void finish_columns(bool with_box = true) {
    QTest::addColumn<QString>("form");
    if (with_box) QTest::addColumn<QString>("box");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("result");
  }
  void finish() const {
    QFETCH(QString, box);
    finish(box);
  }
  void finish(const QString& box) const {
    QFETCH(QString, form);
    QFETCH(int, button);
    QFETCH(int, result);
    const BuiltOn<Top> b = build(form);
    check_finish(b.top.get(), box, button, result);
  }

  // "size", "limits": shown at that size, each limit holds (check_limits); then what the caller checks more.
  static void limits_columns() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("limits");
  }
  void limits(const std::function<void(Top* top, const QString& form, QSize size)>& more = {}) const {
    QFETCH(QString, form);
    QFETCH(QSize, size);
    QFETCH(QStringList, limits);
    const BuiltOn<Top> b = build(form);
    b.top->resize(size);
    b.top->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.top.get()));
    b.top->layout()->activate();
    check_limits(b.top.get(), limits);
    if (more) more(b.top.get(), form, size);
  }

 private:
  static QString prop_reader(const QObject* o, const QString& prop) { return prop_text(o, qPrintable(prop)); }

  QList<std::pair<QString, Builder>> forms_;
};

}  // namespace form_checks
