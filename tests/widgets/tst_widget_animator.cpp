/*
 * Checks that WidgetAnimator adds a temporary style to a widget's sheet and puts the earlier sheet
 * back after the given milliseconds, if the widget is still there and visible. highlight_widget()
 * takes its colour from the dark mode flag in the global session state, while
 * set_animation_to_widget() takes the style from the caller. Each call goes by the sheet it finds,
 * so the order of overlapping calls matters.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QtTest>
#include <memory>

#include "foundation/app_state.h"
#include "support/test_support.h"
#include "widgets/widget_animator.h"

using tavrix_test::wait_until;

class TestWidgetAnimator : public QObject {
  Q_OBJECT
 private slots:
  // The flag is global and the dark row sets it, so it is reset after each run to keep the next
  // one on the light theme.
  void cleanup() { session_state_glbl().is_dark_mode = false; }
  void timed_style_data();
  void timed_style();
  void hidden_widget_keeps_highlight();
  void destroyed_widget_and_animator_are_safe();
  void reset_acts_on_a_visible_widget_only();
  void overlapping_highlights();
};

void TestWidgetAnimator::timed_style_data() {
  QTest::addColumn<bool>("dark");
  QTest::addColumn<bool>("group_box");
  QTest::addColumn<QString>("old_sheet");
  QTest::addColumn<QString>("style");  // empty: the theme's highlight
  QTest::addColumn<QString>("during");
  QTest::newRow("light label") << false << false << ""
                               << ""
                               << "color: blue; font-weight: bold;";
  // A sheet without a selector also applies to child widgets, so the group box's highlight is tied
  // to its object name and its children keep their look.
  QTest::newRow("dark group box is scoped") << true << true << ""
                                            << ""
                                            << "QGroupBox#cloud_node_settings_group_box{color: orange; font-weight: "
                                               "bold;}";
  QTest::newRow("declarations only: appended as is") << false << false << "color: red;"
                                                     << "border: 1px solid red"
                                                     << "color: red;border: 1px solid red";
  // Here the old sheet ends in a closing brace, and text added after it would fall outside the
  // rule. The style therefore goes in just before that brace.
  QTest::newRow("inside the last rule") << false << false << "QLabel { color: red; }"
                                        << "border: 1px solid red"
                                        << "QLabel { color: red;  border: 1px solid red }";
}

void TestWidgetAnimator::timed_style() {
  QFETCH(bool, dark);
  QFETCH(bool, group_box);
  QFETCH(QString, old_sheet);
  QFETCH(QString, style);
  QFETCH(QString, during);
  session_state_glbl().is_dark_mode = dark;
  std::unique_ptr<QWidget> w;
  if (group_box) {
    w = std::make_unique<QGroupBox>();
    w->setObjectName(QStringLiteral("cloud_node_settings_group_box"));
  } else {
    w = std::make_unique<QLabel>(QStringLiteral("x"));
  }
  w->setStyleSheet(old_sheet);
  // The widget has to be visible when the time is up, or its old sheet would not be put back.
  w->show();
  WidgetAnimator animator;
  if (style.isEmpty())
    animator.highlight_widget(w.get(), 100);
  else
    animator.set_animation_to_widget(w.get(), style, 100);
  // The style is in place as soon as the call returns, before the event loop runs again.
  QCOMPARE(w->styleSheet(), during);
  QVERIFY(wait_until([&] { return w->styleSheet() == old_sheet; }, 5000));
}

void TestWidgetAnimator::hidden_widget_keeps_highlight() {
  QLabel label(QStringLiteral("x"));
  label.show();
  WidgetAnimator animator;
  animator.highlight_widget(&label, 30);
  label.hide();
  bool past_restore = false;
  // 80 ms lies well after the restore due at 30 ms, so once the flag is set that restore has had
  // its chance and was skipped for the hidden label.
  QTimer::singleShot(80, this, [&] { past_restore = true; });
  QVERIFY(wait_until([&] { return past_restore; }, 5000));
  QCOMPARE(label.styleSheet(), QStringLiteral("color: blue; font-weight: bold;"));
}

void TestWidgetAnimator::destroyed_widget_and_animator_are_safe() {
  auto label = std::make_unique<QLabel>(QStringLiteral("x"));
  label->show();
  QLabel survivor(QStringLiteral("y"));
  survivor.show();
  {
    auto animator = std::make_unique<WidgetAnimator>();
    // Both restores are still pending when the animator is destroyed. The survivor must get its
    // old sheet back without it, and the one for the deleted label must do nothing.
    animator->highlight_widget(label.get(), 30);
    animator->highlight_widget(&survivor, 30);
  }  // the owner goes first
  label.reset();
  QVERIFY(wait_until([&] { return survivor.styleSheet().isEmpty(); }, 5000));
}

// No widget is a no-op for both calls; a reset sets the sheet of a shown widget only.
void TestWidgetAnimator::reset_acts_on_a_visible_widget_only() {
  WidgetAnimator animator;
  animator.highlight_widget(nullptr, 10);
  animator.reset_style_sheet(nullptr, QStringLiteral("color: red;"));
  QLabel label(QStringLiteral("x"));
  label.setStyleSheet(QStringLiteral("color: green;"));
  // The label has not been shown yet, so this call leaves its sheet alone.
  animator.reset_style_sheet(&label, QStringLiteral("color: red;"));
  QCOMPARE(label.styleSheet(), QStringLiteral("color: green;"));
  label.show();
  animator.reset_style_sheet(&label, QStringLiteral("color: red;"));
  QCOMPARE(label.styleSheet(), QStringLiteral("color: red;"));
}

void TestWidgetAnimator::overlapping_highlights() {
  QLabel label(QStringLiteral("x"));
  label.show();
  WidgetAnimator animator;
  animator.highlight_widget(&label, 100);
  const QString first = label.styleSheet();
  animator.highlight_widget(&label, 300);
  // The second call finds the first highlight in the sheet, appends its own and keeps the
  // highlighted sheet as the one to restore.
  QCOMPARE(label.styleSheet(), first + first);
  // The first restore puts back the empty sheet, the second the first highlight's, which then stays.
  QVERIFY(wait_until([&] { return label.styleSheet().isEmpty(); }, 5000));
  // This has to follow the wait for the empty sheet, which lasts only from about 100 ms to about
  // 300 ms.
  QVERIFY(wait_until([&] { return label.styleSheet() == first; }, 5000));
}

QTEST_MAIN(TestWidgetAnimator)
#include "tst_widget_animator.moc"
