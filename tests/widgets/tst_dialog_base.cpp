/*
 * Checks how the dialog base class and the title fitter change widgets, by comparing widths, style
 * sheets and fonts after a call. The fitter works as an event filter on the application, so it is
 * installed before the dialogs it should react to are shown. Dark mode is a flag in the global
 * session state, which outlives a single test, so it must be false again when a test ends.
 */
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QtTest>

#include "foundation/app_state.h"
#include "support/test_support.h"
#include "widgets/dialog_title_fitter.h"
#include "widgets/tvx_dialog.h"
#include "widgets/widget_animator.h"

using tavrix_test::wait_until;

class TestDialogBase : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this after each test function, so dark mode is reset even when a failed check
  // returns early from dialog_base.
  void cleanup() { session_state_glbl().is_dark_mode = false; }
  void dialog_base();
  void input_dialog_shows_its_title();
};

// An input dialog is widened to its title once shown; a wide one keeps its width; other dialogs are left alone.
void TestDialogBase::input_dialog_shows_its_title() {
  QApplication::setApplicationDisplayName(QStringLiteral("Tavrix AI"));
  DialogTitleFitter fitter;
  qApp->installEventFilter(&fitter);
  QInputDialog input;
  input.setWindowTitle(QStringLiteral("Categorical Map for a rather long column name"));
  input.setLabelText(QStringLiteral("Suffix:"));
  const int needed = DialogTitleFitter::title_width(input);
  input.show();
  QVERIFY(input.width() >= needed);
  QInputDialog narrow_title;
  narrow_title.setWindowTitle(QStringLiteral("X"));
  narrow_title.resize(900, 100);
  narrow_title.show();
  QCOMPARE(narrow_title.width(), 900);
  QDialog plain;
  plain.setWindowTitle(input.windowTitle());
  plain.resize(120, 50);
  plain.show();
  QCOMPARE(plain.width(), 120);
  qApp->removeEventFilter(&fitter);
  QVERIFY(DialogTitleFitter::title_width(input) > DialogTitleFitter::title_width(narrow_title));
}

void TestDialogBase::dialog_base() {
  QWidget owner;
  TVXDialog dialog(&owner);
  QCOMPARE(dialog.parent.data(), &owner);
  QCOMPARE(dialog.parentWidget(), &owner);
  QCOMPARE(dialog.alert_box.parent.data(), static_cast<QWidget*>(&dialog));
  QVERIFY(dialog.isHidden());
  TVXDialog orphan(nullptr);
  QVERIFY(!orphan.parent);

  QComboBox combo;
  combo.setStyleSheet(QStringLiteral("color: red;"));
  dialog.fix_dark_mode(&combo);
  QCOMPARE(combo.styleSheet(), QStringLiteral("color: red;"));
  session_state_glbl().is_dark_mode = true;
  dialog.fix_dark_mode(&combo);
  QCOMPARE(combo.styleSheet(), QStringLiteral("color: white;"));
  // Null is accepted: the call has nothing to compare, it must just return.
  dialog.fix_dark_mode(nullptr);
  // Light mode does not bring the red sheet back: the white one set in dark mode stays.
  session_state_glbl().is_dark_mode = false;
  dialog.fix_dark_mode(&combo);
  QCOMPARE(combo.styleSheet(), QStringLiteral("color: white;"));

  QLabel title(QStringLiteral("t"), &dialog);
  QFont f = title.font();
  f.setPointSize(10);
  title.setFont(f);
  TVXDialog::change_font_size(&title, {.increment_size = 4, .is_bold = true});
  QCOMPARE(title.font().pointSize(), 14);
  QVERIFY(title.font().bold());

  dialog.show();
  dialog.highlight_widget(&title, 50);
  QCOMPARE(title.styleSheet(), QStringLiteral("color: blue; font-weight: bold;"));
  // The highlight ends by itself some time after the call, so the check waits for an empty style
  // sheet instead of reading it at once.
  QVERIFY(wait_until([&] { return title.styleSheet().isEmpty(); }, 5000));
}

QTEST_MAIN(TestDialogBase)
#include "tst_dialog_base.moc"
