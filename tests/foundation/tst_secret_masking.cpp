// Page tokens never reach standard error: Qt's messages pass through the masking handler.
#include <QtTest>

#include "foundation/secret_masking.h"

namespace {
// A Qt message handler is a plain function pointer and can hold no state, so capture() leaves what
// it receives here for the test to compare.
QStringList captured;
void capture(QtMsgType, const QMessageLogContext&, const QString& msg) { captured << msg; }
}  // namespace

class TestSecretMasking : public QObject {
  Q_OBJECT

 private slots:
  void masks_tokens_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    QTest::newRow("notebook address")
        << "Unable to detect a web browser to launch 'http://127.0.0.1:8890/lab?token=abc123'"
        << "Unable to detect a web browser to launch 'http://127.0.0.1:8890/lab?token=****'";
    QTest::newRow("token among other fields") << "http://h/x?a=1&token=s3cr3t&b=2#f"
                                              << "http://h/x?a=1&token=****&b=2#f";
    // %3D and %26 are the encoded '=' and '&', so the masked value starts after %3D and has to
    // stop before %26.
    QTest::newRow("percent-encoded") << "next=%2Flab%3Ftoken%3Dabc%26x"
                                     << "next=%2Flab%3Ftoken%3D****%26x";
    QTest::newRow("bearer header") << "Authorization: Bearer eyJ.abc-_d"
                                   << "Authorization: Bearer ****";
    QTest::newRow("nothing secret") << "Could not open file:///tmp/a.html"
                                    << "Could not open file:///tmp/a.html";
  }
  void masks_tokens() {
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(mask_url_tokens(text), masked);
  }

  void qt_messages_go_out_masked() {
    // capture() has to go in first: the masking handler passes its masked text on to the handler
    // that was installed before it. The second install must change nothing; if the handler took
    // itself for its predecessor, the single warning would not arrive exactly once.
    const QtMessageHandler before = qInstallMessageHandler(capture);
    install_token_masking_message_handler();
    install_token_masking_message_handler();
    qWarning("Unable to detect a web browser to launch '%s'", "http://127.0.0.1:8890/lab?token=abc123");
    qInstallMessageHandler(before);
    QCOMPARE(captured, QStringList{"Unable to detect a web browser to launch 'http://127.0.0.1:8890/lab?token=****'"});
  }
};

QTEST_GUILESS_MAIN(TestSecretMasking)
#include "tst_secret_masking.moc"
