// Undo and Redo through chains of sorts (each new sort replaces the earlier ones no step rests on) and other
// steps: after each Undo the grid holds the rows the user had before the undone action, after each Redo the rows
// after it.

#include <QtTest>

#include "common/ws_fixture.h"
#include "foundation/thread_coordinator.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/step_builders.h"
#include "worksheet/ws_tab_core.h"

using namespace tavrixcore;

class TestWSUndoSorts : public QObject {
  Q_OBJECT
  QObject owner_;
  QString csv_;

  static bool wait_ready(WSTabCore& core) {
    return tavrix_test::wait_until([&] { return core.ready(); }, 30000);
  }

  // The grid as the user sees it: the column names, then each row's values, top to bottom.
  static QStringList rows(const WSTabCore& core) {
    const auto df = core.wsm()->ws()->df();
    QStringList names;
    for (int c = 0; c < df->column_count(); ++c) names << df->column_name(c);
    QStringList out{names.join(',')};
    for (qint64 r = 0; r < df->row_count(); ++r) {
      QStringList values;
      for (int c = 0; c < df->column_count(); ++c) values << df->value_text(r, c);
      out << values.join(',');
    }
    return out;
  }

 private slots:
  void initTestCase() {
    const QString dir = tavrix_test::temp_dir("undo_sorts");
    // Each of a, b and cat orders the rows differently from the load and from each other.
    csv_ = tavrix_test::write_file(dir, "sorts.csv",
                                   "id,a,b,cat,x\n1,5,2,k,10\n2,3,6,m,11\n3,1,4,j,12\n4,6,1,l,13\n5,2,5,n,14\n"
                                   "6,4,3,i,15\n");
  }

  void cleanupTestCase() {
    QTRY_VERIFY_WITH_TIMEOUT(thread_coordinator_glbl().active_job_count() == 0,
                             BusyNotificationThread::wait_msec() + 30000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Actions: "s:<col>" sorts by col ("s:-<col>" descending) as the Sort command does, "f" adds a row-wise formula,
  // "q" filters the rows.
  void undo_and_redo_give_back_the_rows_the_user_had_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("sort a, sort b, formula, sort cat, formula") << QStringList{"s:a", "s:b", "f", "s:cat", "f"};
    QTest::newRow("sorts back to back") << QStringList{"s:a", "s:b", "s:cat"};
    QTest::newRow("a step after each sort") << QStringList{"s:a", "f", "s:b", "f", "s:cat", "f"};
    QTest::newRow("two steps between sorts") << QStringList{"s:a", "f", "f", "s:b", "s:cat"};
    QTest::newRow("a filter between sorts") << QStringList{"s:a", "q", "s:b", "f", "s:-a"};
    QTest::newRow("descending and back") << QStringList{"s:-a", "f", "s:b", "f", "s:-a", "f", "s:cat"};
    QTest::newRow("a step before the first sort") << QStringList{"f", "s:a", "f", "s:b"};
  }
  void undo_and_redo_give_back_the_rows_the_user_had() {
    QFETCH(QStringList, actions);
    WSTabCore core(&owner_, "Sorts", std::make_shared<LocalFileConnConf>(csv_), nullptr, nullptr, SamplingSettings());
    core.load();
    QVERIFY(wait_ready(core));
    QList<QStringList> had{rows(core)};
    int formulas = 0;
    for (const QString& a : actions) {
      bool started = false;
      if (a.startsWith("s:")) {
        const bool descending = a.mid(2).startsWith('-');
        started = core.run_sort(ws_fixture::sort_step(a.mid(descending ? 3 : 2), !descending));
      } else if (a == "f") {
        started = core.run_step(ws_steps::formula_step(QStringLiteral("n%1").arg(++formulas), "col[x] * 2", {}));
      } else if (a == "q") {
        started = core.run_step(ws_steps::filter_step("col[id] != 4"));
      }
      QVERIFY2(started, qPrintable(a));
      QVERIFY(wait_ready(core));
      had << rows(core);
    }
    QVERIFY(had[1] != had[0]);
    for (qsizetype i = actions.size(); i > 0; --i) {
      core.on_undo();
      QVERIFY(wait_ready(core));
      QVERIFY2(rows(core) == had[i - 1], qPrintable(QStringLiteral("undo of %1 (action %2): %3 instead of %4")
                                                        .arg(actions[i - 1])
                                                        .arg(i)
                                                        .arg(rows(core).join(" / "), had[i - 1].join(" / "))));
    }
    for (qsizetype i = 1; i <= actions.size(); ++i) {
      core.on_redo();
      QVERIFY(wait_ready(core));
      QVERIFY2(rows(core) == had[i], qPrintable(QStringLiteral("redo of %1 (action %2): %3 instead of %4")
                                                    .arg(actions[i - 1])
                                                    .arg(i)
                                                    .arg(rows(core).join(" / "), had[i].join(" / "))));
    }
    // And back once more, half way.
    for (qsizetype i = actions.size(); i > actions.size() / 2; --i) {
      core.on_undo();
      QVERIFY(wait_ready(core));
      QCOMPARE(rows(core), had[i - 1]);
    }
    core.delete_();
  }
};

QTEST_GUILESS_MAIN(TestWSUndoSorts)
#include "tst_ws_undo_sorts.moc"
