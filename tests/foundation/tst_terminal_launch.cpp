/*
 * Checks how a terminal program is picked and started without starting a real one. The tests put
 * lambdas into the replaceable hooks find_program and start_detached, let start_first walk a
 * candidate list and compare its Outcome with the recorded calls. The order of the Linux
 * candidates is checked on its own, with TERMINAL set and unset. Hooks and environment are
 * process-wide, so they must be reset between tests.
 */
#include <QtTest>

#include "foundation/terminal_launch.h"

using TerminalLaunch::Command;

class TestTerminalLaunch : public QObject {
  Q_OBJECT

 private slots:
  // QtTest runs this after each test function and data row. The hooks hold lambdas that refer to
  // locals of the finished test, so they must not stay set.
  void cleanup() {
    TerminalLaunch::find_program = nullptr;
    TerminalLaunch::start_detached = nullptr;
    qunsetenv("TERMINAL");
  }

  // Candidates are tried in order: a missing one is skipped, one that fails to start gives way to the next,
  // and when none starts every one tried is named.
  void first_that_starts_wins_data() {
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<QString>("started");
    QTest::addColumn<QStringList>("tried");
    QTest::newRow("first present") << QStringList{"a", "b", "c"} << QStringList{} << "a" << QStringList{};
    QTest::newRow("first missing") << QStringList{"b", "c"} << QStringList{} << "b" << QStringList{"a (not found)"};
    QTest::newRow("first fails") << QStringList{"a", "b"} << QStringList{"a"} << "b"
                                 << QStringList{"a (did not start)"};
    QTest::newRow("none starts") << QStringList{"b"} << QStringList{"b"} << ""
                                 << QStringList{"a (not found)", "b (did not start)", "c (not found)"};
  }

  void first_that_starts_wins() {
    QFETCH(QStringList, installed);
    QFETCH(QStringList, failing);
    QFETCH(QString, started);
    QFETCH(QStringList, tried);
    QStringList starts;
    TerminalLaunch::find_program = [&](const QString& p) { return installed.contains(p) ? "/bin/" + p : QString(); };
    TerminalLaunch::start_detached = [&](const QString& exe, const QStringList& args) {
      starts << exe + " " + args.join(' ');
      // Drops '/bin/' from '/bin/a', which leaves the plain name used in the failing list.
      return !failing.contains(exe.mid(5));
    };
    const TerminalLaunch::Outcome o =
        TerminalLaunch::start_first({{"a", {"-e", "run"}}, {"b", {"--", "run"}}, {"c", {"run"}}});
    QCOMPARE(o.started, !started.isEmpty());
    QCOMPARE(o.program, started);
    QCOMPARE(o.tried, tried);
    // The last start must be the winner's, so nothing was started after it; the trailing space
    // keeps 'a' from matching a longer name.
    if (!started.isEmpty()) QVERIFY(starts.last().startsWith("/bin/" + started + " "));
    if (started.isEmpty()) QCOMPARE(o.tried_text(), "Tried: a (not found), b (did not start), c (not found)");
  }

  // The desktop's choice ($TERMINAL, then x-terminal-emulator) comes first; the command stays whole after each
  // terminal's own option.
  void linux_order_starts_with_the_desktops_default() {
    const QStringList command{"bash", "-c", "x y", "/tmp/a b"};
    qputenv("TERMINAL", "myterm");
    QList<Command> list = TerminalLaunch::linux_terminals(command);
    QCOMPARE(list.value(0).program, QString("myterm"));
    QCOMPARE(list.value(0).arguments, QStringList{"-e"} + command);
    QCOMPARE(list.value(1).program, QString("x-terminal-emulator"));
    QCOMPARE(list.last().program, QString("xterm"));
    // Takes the tail as long as the command: with '-e' in front of four words that is mid(1). 'x
    // y' must still be one argument, not split at its blank.
    for (const Command& c : list) QCOMPARE(c.arguments.mid(c.arguments.size() - command.size()), command);
    qunsetenv("TERMINAL");
    list = TerminalLaunch::linux_terminals(command);
    QCOMPARE(list.value(0).program, QString("x-terminal-emulator"));
  }
};

QTEST_MAIN(TestTerminalLaunch)
#include "tst_terminal_launch.moc"
