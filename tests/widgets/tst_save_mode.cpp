/*
 * Checks that SaveMode numbers its members 0 to 3 in the order all_save_modes() lists them, and
 * that SaveMode_from_value() turns such a number back into its member or throws InvalidInputError.
 * A slot ending in _data fills the table whose rows Qt Test feeds to the slot of the same name.
 */
#include <QtTest>

#include "tavrixcore/core_def/errors.h"
#include "widgets/save_mode.h"

class TestSaveMode : public QObject {
  Q_OBJECT
 private slots:
  void walk_is_in_value_order();
  void from_value_data();
  void from_value();
  void from_value_refuses_data();
  void from_value_refuses();
};

void TestSaveMode::walk_is_in_value_order() {
  const QList<SaveMode> modes = all_save_modes();
  QCOMPARE(modes, (QList<SaveMode>{SaveMode::SAVE, SaveMode::SAVE_AS, SaveMode::EXPORT_DATA, SaveMode::APPLY_STEPS}));
  for (int i = 0; i < modes.size(); ++i) {
    // The index is also the expected value, so a member that is moved or renumbered fails here.
    QVERIFY(modes.at(i) == i);
    QCOMPARE(SaveMode_from_value(i), modes.at(i));
  }
  QVERIFY(SaveMode::SAVE == 0);
  QVERIFY(3 == SaveMode::APPLY_STEPS);
}

void TestSaveMode::from_value_data() {
  QTest::addColumn<int>("value");
  QTest::addColumn<SaveMode>("expected");
  QTest::newRow("0") << 0 << SaveMode::SAVE;
  QTest::newRow("1") << 1 << SaveMode::SAVE_AS;
  QTest::newRow("2") << 2 << SaveMode::EXPORT_DATA;
  QTest::newRow("3") << 3 << SaveMode::APPLY_STEPS;
}

void TestSaveMode::from_value() {
  QFETCH(int, value);
  QFETCH(SaveMode, expected);
  QCOMPARE(SaveMode_from_value(value), expected);
  // A member stands for its own value.
  QCOMPARE(SaveMode_from_value(expected), expected);
}

void TestSaveMode::from_value_refuses_data() {
  QTest::addColumn<int>("value");
  QTest::addColumn<QString>("message");
  // 4 is the first value after APPLY_STEPS (3), so this row catches an upper bound that is off by
  // one.
  QTest::newRow("just past the last") << 4 << "4 is not a valid save mode";
  QTest::newRow("negative") << -1 << "-1 is not a valid save mode";
  QTest::newRow("far off") << 7 << "7 is not a valid save mode";
}

void TestSaveMode::from_value_refuses() {
  QFETCH(int, value);
  QFETCH(QString, message);
  try {
    SaveMode_from_value(value);
    // Reached only when the call returns normally, so an accepted bad value cannot pass unnoticed.
    QFAIL("no error");
  } catch (const tavrixcore::InvalidInputError& e) {
    QCOMPARE(e.message(), message);
    QCOMPARE(e.type_name(), QStringLiteral("ValueError"));
  }
}

QTEST_GUILESS_MAIN(TestSaveMode)
#include "tst_save_mode.moc"
