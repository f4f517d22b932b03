/*
 * Drives a TVXStatusBar inside a real main window and checks where a message appears, when it goes
 * away and that the window's content does not shift. showMessage() writes to the bar itself, while
 * showMessage2() writes to a floating label over the window's corner or, when its last argument is
 * false, to a label in the bar. These paths share one deadline, time_to_hide, and one repeating
 * timer, which hides and empties things at its first tick past the deadline. init() builds a new
 * window and bar for each test, so no message carries over.
 */
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>
#include <memory>

#include "foundation/app_state.h"
#include "support/test_support.h"
#include "widgets/tvx_status_bar.h"

using tavrix_test::wait_until;

class TestStatusBar : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void empty_message_changes_nothing();
  void message_hides_at_first_tick_after_deadline();
  void later_message_moves_deadline_keeps_interval_data();
  void later_message_moves_deadline_keeps_interval();
  void floating_label_placed_over_corner();
  void floating_empty_text_sets_no_deadline();
  void floating_falls_back_without_window();
  void status_label_path();
  void no_session_state_no_deadline();
  void click_hides_floating_label_keeping_text();
  void clear_message_and_clear_all();
  void content_above_stays_put_while_messages_come_and_go();

 private:
  std::unique_ptr<QMainWindow> win;
  // Owned by win through Qt's parent link, so the pointer is valid only as long as the window
  // exists.
  TVXStatusBar* bar = nullptr;
};

void TestStatusBar::init() {
  win = std::make_unique<QMainWindow>();
  win->resize(800, 600);
  bar = new TVXStatusBar(win.get());
  // An explicit hide keeps Qt from showing the bar along with its parent window.
  bar->hide();
  win->setStatusBar(bar);
  win->show();
  bar->clear_messages_and_hide();
}

void TestStatusBar::cleanup() {
  // Deleting the window deletes the bar too, so the plain pointer is cleared right after and must
  // not be deleted separately.
  win.reset();
  bar = nullptr;
}

void TestStatusBar::empty_message_changes_nothing() {
  bar->showMessage(QString());
  QVERIFY(bar->isHidden());
  QVERIFY(!bar->time_to_hide);
  QVERIFY(!bar->hide_status_bar_timer->isActive());
  QVERIFY(!bar->has_messages());
}

void TestStatusBar::message_hides_at_first_tick_after_deadline() {
  QElapsedTimer clock;
  clock.start();
  const QDateTime before = QDateTime::currentDateTime();
  bar->showMessage(QStringLiteral("Saved"));
  QVERIFY(!bar->isHidden());
  QCOMPARE(bar->currentMessage(), QStringLiteral("Saved"));
  QVERIFY(bar->has_messages());
  QVERIFY(bar->time_to_hide);
  // The default duration is 1000 ms. If the deadline is taken 3 ms after the clock was read, the
  // difference is 1003 - 1000 = 3, well inside the tolerance of 200.
  QVERIFY(qAbs(before.msecsTo(*bar->time_to_hide) - 1000) < 200);
  QVERIFY(bar->hide_status_bar_timer->isActive());
  QCOMPARE(bar->hide_status_bar_timer->interval(), 1000);
  QVERIFY(wait_until([&] { return bar->isHidden(); }, 5000));
  // The deadline is a wall-clock time and QElapsedTimer normally uses a monotonic clock, so 10 ms
  // of slack allows for the two disagreeing.
  QVERIFY(clock.elapsed() >= 990);
  QVERIFY(!bar->hide_status_bar_timer->isActive());
  QVERIFY(!bar->has_messages());
}

void TestStatusBar::later_message_moves_deadline_keeps_interval_data() {
  QTest::addColumn<int>("first_msecs");
  QTest::addColumn<int>("second_msecs");
  QTest::addColumn<int>("earliest_hide");
  // A short first message ticks often: the later, longer deadline hides at the tick after it.
  QTest::newRow("later deadline") << 100 << 500 << 500;
  // A long first message sets a long interval: an earlier deadline waits for the first tick.
  QTest::newRow("earlier deadline waits for the tick") << 1000 << 50 << 1000;
}

void TestStatusBar::later_message_moves_deadline_keeps_interval() {
  QFETCH(int, first_msecs);
  QFETCH(int, second_msecs);
  QFETCH(int, earliest_hide);
  QElapsedTimer clock;
  clock.start();
  bar->showMessage(QStringLiteral("first"), first_msecs);
  bar->showMessage2(QStringLiteral("second"), second_msecs, false);
  // The second message replaces the deadline but does not restart the timer with its own duration.
  // With 100 then 500, the ticks up to about 400 ms come too early and a later one hides the bar.
  // With 1000 then 50, the deadline passes at 50 ms but nothing looks at it until the tick at
  // about 1000 ms.
  QCOMPARE(bar->hide_status_bar_timer->interval(), first_msecs);
  QVERIFY(wait_until([&] { return bar->isHidden(); }, 5000));
  QVERIFY2(clock.elapsed() >= earliest_hide - 10, qPrintable(QString::number(clock.elapsed())));
  QCOMPARE(bar->status_label->text(), QString());
}

void TestStatusBar::floating_label_placed_over_corner() {
  const QString text = QStringLiteral("Sum: 12,345");
  bar->showMessage2(text, 300);
  TVXFloatingLabel* label = bar->floating_status_label;
  // The label is a child of the window and not of the bar, so it can be seen while the bar is
  // hidden.
  QCOMPARE(label->parentWidget(), win.get());
  QVERIFY(!label->isHidden());
  QVERIFY(bar->isHidden());  // the floating path leaves the bar alone
  QCOMPARE(label->text(), text);
  const QFontMetrics& fm = bar->floating_status_font_metrics;
  const QRect g = win->geometry();
  // The label is 10 wider and 5 higher than its text and ends 28 from the right edge and 5 from
  // the bottom. For an 800 x 600 window and a text 70 wide and 16 high, x is 800 - 70 - 38 = 692
  // and y is 600 - 16 - 10 = 574; the size is 80 x 21, so it ends at 772 and 595.
  QCOMPARE(label->geometry(), QRect(g.width() - fm.horizontalAdvance(text) - 38, g.height() - fm.height() - 10,
                                    fm.horizontalAdvance(text) + 10, fm.height() + 5));
  // The label lies on top of other content, so it is filled with the bar's own background colour.
  const QColor bg = bar->palette().color(QPalette::Window);
  QCOMPARE(label->styleSheet(),
           QStringLiteral("background-color: rgb(%1, %2, %3)").arg(bg.red()).arg(bg.green()).arg(bg.blue()));
  QVERIFY(bar->time_to_hide);
  QVERIFY(wait_until([&] { return label->isHidden(); }, 10000));
  QCOMPARE(label->text(), QString());
}

void TestStatusBar::floating_empty_text_sets_no_deadline() {
  bar->showMessage2(QString(), 1000);
  TVXFloatingLabel* label = bar->floating_status_label;
  QVERIFY(!label->isHidden());
  // An empty text has an advance of 0, which leaves only the 10 pixels of padding.
  QCOMPARE(label->width(), 10);
  QCOMPARE(label->height(), bar->floating_status_font_metrics.height() + 5);
  // Unlike showMessage() with an empty text, this call does show something, but without a deadline
  // the timer is not started to hide it.
  QVERIFY(!bar->time_to_hide);
  QVERIFY(!bar->hide_status_bar_timer->isActive());
}

void TestStatusBar::floating_falls_back_without_window() {
  // With no parent window there is nothing to lay the floating label over, so the text goes to the
  // label in the bar and still gets a deadline.
  TVXStatusBar orphan(nullptr);
  orphan.showMessage2(QStringLiteral("Count: 3"), 2000);
  QCOMPARE(orphan.status_label->text(), QStringLiteral("Count: 3"));
  QVERIFY(!orphan.isHidden());
  QVERIFY(orphan.floating_status_label->isHidden());
  QCOMPARE(orphan.floating_status_label->text(), QString());
  QVERIFY(orphan.time_to_hide);
}

void TestStatusBar::status_label_path() {
  bar->showMessage2(QStringLiteral("Mean: 2.5"), 3000, false);
  QCOMPARE(bar->status_label->text(), QStringLiteral("Mean: 2.5"));
  // The text sits in a child label and not in QStatusBar's own message, so currentMessage() alone
  // does not tell whether the bar shows something; has_messages() covers the other places too.
  QCOMPARE(bar->currentMessage(), QString());
  QVERIFY(!bar->isHidden());
  QVERIFY(bar->floating_status_label->isHidden());
}

void TestStatusBar::no_session_state_no_deadline() {
  // Without a session state the message is still shown but gets no deadline, so its 50 ms have no
  // effect and the bar stays up.
  bar->session_state = nullptr;
  bar->showMessage(QStringLiteral("stays"), 50);
  QVERIFY(!bar->time_to_hide);
  QVERIFY(!bar->hide_status_bar_timer->isActive());
  QVERIFY(!bar->isHidden());
  bar->session_state = &session_state_glbl();
}

void TestStatusBar::click_hides_floating_label_keeping_text() {
  bar->showMessage2(QStringLiteral("Std: 1.2"), 5000);
  TVXFloatingLabel* label = bar->floating_status_label;
  QTest::mouseClick(label, Qt::RightButton);
  QVERIFY(label->isHidden());
  // The click only hides the label. Its text remains, so has_messages() still reports a message
  // that is no longer on screen.
  QCOMPARE(label->text(), QStringLiteral("Std: 1.2"));
  QVERIFY(bar->has_messages());
}

void TestStatusBar::clear_message_and_clear_all() {
  // The three calls fill the three places a text can be in: the bar's message, the label in the
  // bar and the floating label.
  bar->showMessage(QStringLiteral("one"), 300);
  bar->showMessage2(QStringLiteral("two"), 300, false);
  bar->showMessage2(QStringLiteral("three"), 300);
  bar->clearMessage();
  // A tab change empties the bar's texts but leaves it visible for the timer.
  QCOMPARE(bar->currentMessage(), QString());
  QCOMPARE(bar->status_label->text(), QString());
  QVERIFY(!bar->isHidden());
  QVERIFY(bar->has_messages());  // the floating text
  bar->clear_messages_and_hide();
  QVERIFY(bar->isHidden());
  QVERIFY(bar->floating_status_label->isHidden());
  QVERIFY(!bar->has_messages());
  QVERIFY(bar->hide_status_bar_timer->isActive());  // stops at its next tick
  QVERIFY(wait_until([&] { return !bar->hide_status_bar_timer->isActive(); }, 10000));
}

// A tab bar at the bottom of the window, as in the main window, must not move when messages come and go.
void TestStatusBar::content_above_stays_put_while_messages_come_and_go() {
  auto* tabs = new QTabWidget(win.get());
  // Tabs at the bottom sit directly above the status bar, so a change in the space the bar takes
  // up would move them.
  tabs->setTabPosition(QTabWidget::South);
  tabs->addTab(new QWidget(tabs), QStringLiteral("Explore"));
  win->setCentralWidget(tabs);
  // Font and padding can both change the bar's height, so they are set before the reference values
  // are taken.
  bar->setFont(QFont(bar->font().family(), 11, QFont::Bold));
  bar->setStyleSheet(QStringLiteral("padding: 2px;"));
  QVERIFY(QTest::qWaitForWindowExposed(win.get()));
  const auto tab_bar_top = [&] {
    // Qt applies layout changes through posted events; without handling them first, the old
    // position would be read and a jump missed.
    QCoreApplication::processEvents();
    return tabs->tabBar()->mapTo(win.get(), QPoint(0, 0)).y();
  };
  // init() left the bar hidden, so the reference is the layout with a hidden bar, and showing the
  // bar must not take extra space from the tabs.
  const int top = tab_bar_top();
  const int height = bar->height();
  QVERIFY(height > 0);
  // The steps build on each other: each starts from the state the one before it left. The last one
  // drops the bold font, and even that must not change the bar's height.
  const QList<std::function<void()>> steps = {
      [&] { bar->showMessage(QStringLiteral("Saved"), 5000); },
      [&] { bar->showMessage2(QStringLiteral("Rows: 12"), 5000, false); },
      [&] { bar->showMessage(QStringLiteral("A much longer message that fills the bar ") + QString(80, 'x'), 5000); },
      [&] { bar->clearMessage(); },
      [&] { bar->showMessage2(QStringLiteral("Sum: 3"), 5000); },
      [&] { bar->clear_messages_and_hide(); },
      [&] { bar->showMessage(QStringLiteral("again"), 5000); },
      [&] { bar->setFont(QFont(bar->font().family(), 11)); },
  };
  for (int i = 0; i < steps.size(); ++i) {
    steps[i]();
    const int now_top = tab_bar_top();
    QVERIFY2(now_top == top && bar->height() == height,
             qPrintable(QStringLiteral("step %1: tab bar at %2 (was %3), bar height %4 (was %5)")
                            .arg(i)
                            .arg(now_top)
                            .arg(top)
                            .arg(bar->height())
                            .arg(height)));
  }
  // The bar hides at the timer's first tick after the deadline: still nothing moves. The timer keeps the
  // 5-second interval of the first message, and a coarse timer may tick a little late.
  bar->showMessage(QStringLiteral("short"), 50);
  QVERIFY(wait_until([&] { return bar->isHidden(); }, 10000));
  QCOMPARE(tab_bar_top(), top);
}

QTEST_MAIN(TestStatusBar)
#include "tst_status_bar.moc"
