// The workflow and experiment service pages' addresses: the trailing "/", the user's search once (also when the
// address already carries it, and after completing twice), and user names that need percent-encoding.
#include <QtTest>

#include "explorer/exp2_web_page_conn_mgr.h"

using tavrixcore::ExternalServiceType;

class TestExp2WebPageAddress : public QObject {
  Q_OBJECT

 private slots:
  void addresses_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("kind");  // 0 none, 1 workflows, 2 experiments
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expected");
    const QString h = "http://localhost:47810";
    QTest::newRow("workflows") << h + "/airflow" << 1 << "analyst1" << h + "/airflow/home?search=analyst1";
    QTest::newRow("workflows, trailing /") << h + "/airflow/" << 1 << "analyst1" << h + "/airflow/home?search=analyst1";
    QTest::newRow("workflows, search already there")
        << h + "/airflow/wf-default/home?search=ann" << 1 << "ann" << h + "/airflow/wf-default/home?search=ann";
    QTest::newRow("experiments") << h + "/mlflow" << 2 << "ann" << h + "/mlflow/";
    QTest::newRow("experiments, trailing /") << h + "/mlflow/" << 2 << "ann" << h + "/mlflow/";
    QTest::newRow("no kind") << h + "/x" << 0 << "ann" << h + "/x/";
    QTest::newRow("empty, experiments") << "" << 2 << "ann"
                                        << "/";
    QTest::newRow("empty, workflows") << "" << 1 << "ann"
                                      << "/home?search=ann";
    QTest::newRow("ampersand") << h + "/a" << 1 << "a&b" << h + "/a/home?search=a%26b";
    QTest::newRow("hash") << h + "/a" << 1 << "a#b" << h + "/a/home?search=a%23b";
    QTest::newRow("plus") << h + "/a" << 1 << "a+b" << h + "/a/home?search=a%2Bb";
    QTest::newRow("blank") << h + "/a" << 1 << "a b" << h + "/a/home?search=a%20b";
  }
  void addresses() {
    QFETCH(QString, url);
    QFETCH(int, kind);
    QFETCH(QString, user);
    QFETCH(QString, expected);
    const std::optional<ExternalServiceType> type = kind == 1   ? std::optional(ExternalServiceType::AIRFLOW)
                                                    : kind == 2 ? std::optional(ExternalServiceType::MLFLOW)
                                                                : std::nullopt;
    const QString once = Exp2WebPageConnMgr::enrich_url(url, type, user);
    QCOMPARE(once, expected);
    // Completing again (a refresh) adds nothing.
    QCOMPARE(Exp2WebPageConnMgr::enrich_url(Exp2WebPageConnMgr::enrich_url(once, type, user), type, user), expected);
  }
};

QTEST_MAIN(TestExp2WebPageAddress)
#include "tst_exp2_web_page_address.moc"
