#pragma once

#include <QtTest>
#include <QtWidgets>
#include <functional>
#include <memory>

// Checks shared by the form tests: the named fields of a form, the focus order and the button box wiring.

// A form field by name, for check_fields (needs a form object named ui in scope).
#define FIELD(x) qMakePair(QStringLiteral(#x), static_cast<QObject*>(ui.x))

namespace form_checks {

using Fields = QList<QPair<QString, QObject*>>;

// A form built on a bare top widget (a dialog unless told); the form's Ui object lives as long as retranslate.
template <class Top>
struct BuiltOn {
  std::unique_ptr<Top> top;
  std::function<void()> retranslate;
};
using Built = BuiltOn<QDialog>;

// Builds Ui on a new Made, held as a Held (a base of Made).
template <class Ui, class Made = QDialog, class Held = QDialog>
BuiltOn<Held> build_with() {
  auto made = std::make_unique<Made>();
  Made* d = made.get();
  BuiltOn<Held> b{std::move(made), {}};
  auto ui = std::make_shared<Ui>();
  ui->setupUi(d);
  b.retranslate = [ui, d] { ui->retranslateUi(d); };
  return b;
}

// Widgets that take keyboard focus, in focus-chain order starting at the host.
inline QStringList focus_order(QWidget* host) {
  QStringList names;
  for (QWidget* w = host->nextInFocusChain(); w && w != host; w = w->nextInFocusChain()) {
    if (!(w->focusPolicy() & Qt::TabFocus) || w->objectName().isEmpty()) continue;
    if (w->objectName().startsWith("qt_")) continue;  // viewports and inner editors
    if (!names.contains(w->objectName())) names << w->objectName();
  }
  return names;
}

inline void check_fields(QWidget* host, const Fields& fields, const QStringList& classes) {
  QCOMPARE(fields.size(), classes.size());
  for (int i = 0; i < fields.size(); ++i) {
    const auto& [name, obj] = fields[i];
    QVERIFY2(obj, qPrintable(name));
    QCOMPARE(obj->objectName(), name);
    QVERIFY2(obj->inherits(qPrintable(classes[i])), qPrintable(name + " is not a " + classes[i]));
    QCOMPARE(host->findChild<QObject*>(name), obj);
  }
}

// Counts accept and reject calls of the host.
class Host : public QDialog {
 public:
  int accepted = 0, rejected = 0;
  void accept() override { ++accepted; }
  void reject() override { ++rejected; }
};

inline void check_button_box(Host& host, QDialogButtonBox* box) {
  box->button(QDialogButtonBox::Ok)->click();
  box->button(QDialogButtonBox::Cancel)->click();
  QCOMPARE(host.accepted, 1);
  QCOMPARE(host.rejected, 1);
}

}  // namespace form_checks
