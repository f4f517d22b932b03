// The engine used from several threads at once: each thread's own connection, shared frames and tables.
#include <QtTest>

#include <QElapsedTimer>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <atomic>
#include <memory>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/db_connection.h"

#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/frame/data_frame.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

class TestEngineThreads : public QObject {
  Q_OBJECT

 private slots:
  void threads_share_the_engine() {
    auto& eng = Engine::instance();
    // One in-memory frame and one engine-backed frame that every thread reads.
    const auto shared_mem = DataFrame::read_csv_text(QStringLiteral("k,v\n1,a\n2,b\n3,c\n"));
    const auto shared_eb = DataFrame::from_table(eng.register_frame(eng.thread_connection(), *shared_mem));
    constexpr int threads = 6, rounds = 8;
    QMutex m;
    QStringList names, errors;
    QSet<QString> copies;
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back(QThread::create([&, t] {
        try {
          auto& con = eng.thread_connection();
          for (int r = 0; r < rounds; ++r) {
            const auto own = DataFrame::read_csv_text(QStringLiteral("x\n%1\n%2\n").arg(t).arg(r));
            const auto table = eng.register_frame(con, *own, eng.new_table_name(QStringLiteral("thr")));
            const auto back = DataFrame::from_table(table);
            const qint64 sum = con.query_int(QStringLiteral("SELECT sum(x) FROM %1").arg(table->quoted_name()));
            const auto copy = eng.table_of(con, *shared_mem);  // copied in once, whichever thread asks first
            const qint64 shared_rows =
                con.query_int(QStringLiteral("SELECT count(*) FROM %1").arg(copy->quoted_name()));
            const QString text = shared_eb->value_text(2, 1);
            QMutexLocker lock(&m);
            names << table->name();
            copies.insert(copy->name());
            if (back->row_count() != 2 || sum != t + r || shared_rows != 3 || text != QLatin1String("c"))
              errors << QStringLiteral("thread %1 round %2: rows %3, sum %4, shared %5, text %6")
                            .arg(t)
                            .arg(r)
                            .arg(back->row_count())
                            .arg(sum)
                            .arg(shared_rows)
                            .arg(text);
          }
        } catch (const std::exception& e) {
          QMutexLocker lock(&m);
          errors << QStringLiteral("thread %1: %2").arg(t).arg(QString::fromUtf8(e.what()));
        }
      }));
      workers.back()->start();
    }
    for (auto& w : workers) QVERIFY(w->wait(60000));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    QCOMPARE(names.size(), threads * rounds);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());  // every table has its own name
    QCOMPARE(copies.size(), 1);
  }

  // A stop asked of the thread ends its running query; a query that ends first does not wait for the watch.
  void a_stop_interrupts_only_the_running_query() {
    QString error;
    QElapsedTimer t;
    std::unique_ptr<QThread> worker(QThread::create([&] {
      auto& con = Engine::instance().thread_connection();
      try {
        const InterruptOnStop watch(con);
        con.query_int(QStringLiteral("SELECT count(*) FROM range(10000000000) a WHERE a.range % 7 = 3"));
      } catch (const tavrixcore::Error& e) {
        error = e.message();
      }
    }));
    t.start();
    worker->start();
    QThread::msleep(200);
    worker->requestInterruption();
    QVERIFY(worker->wait(30000));
    QVERIFY2(error.contains(QLatin1String("interrupt"), Qt::CaseInsensitive), qPrintable(error));
    QVERIFY(t.elapsed() < 20000);

    auto& con = Engine::instance().thread_connection();
    t.restart();
    for (int i = 0; i < 100; ++i) {
      const InterruptOnStop watch(con);
      QCOMPARE(con.query_int(QStringLiteral("SELECT 1")), qint64(1));
    }
    // The watch's own interval is 20 ms: waiting it out a hundred times would take two seconds.
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
  }

  // Two threads' queries under watch at once: a stop asked of one ends its query alone.
  void a_stop_ends_only_its_own_thread_s_query() {
    QString errors[2];
    std::atomic<bool> done[2] = {false, false};
    std::unique_ptr<QThread> workers[2];
    for (int i = 0; i < 2; ++i) {
      workers[i].reset(QThread::create([&, i] {
        auto& con = Engine::instance().thread_connection();
        try {
          const InterruptOnStop watch(con);
          con.query_int(QStringLiteral("SELECT count(*) FROM range(10000000000) a WHERE a.range % 7 = 3"));
        } catch (const tavrixcore::Error& e) {
          errors[i] = e.message();
        }
        done[i] = true;
      }));
      workers[i]->start();
    }
    QThread::msleep(200);
    workers[0]->requestInterruption();
    QVERIFY(workers[0]->wait(30000));
    QVERIFY2(errors[0].contains(QLatin1String("interrupt"), Qt::CaseInsensitive), qPrintable(errors[0]));
    QThread::msleep(300);  // several of the watch's intervals
    QVERIFY(!done[1]);     // its error is read once it has ended
    workers[1]->requestInterruption();
    QVERIFY(workers[1]->wait(30000));
    QVERIFY2(errors[1].contains(QLatin1String("interrupt"), Qt::CaseInsensitive), qPrintable(errors[1]));
  }
};

QTEST_GUILESS_MAIN(TestEngineThreads)
#include "tst_engine_threads.moc"
