// The activity log viewer (how it ends, what it shows, the live-logs terminal command and its failure) and the
// about box (header text, image scaling).
#include <QtTest>
#include <QtWidgets>

#include "dialogs/about_dialog.h"
#include "dialogs/activity_log_dialog.h"
#include "foundation/app_def.h"
#include "foundation/msg_box.h"
#include "support/box_recorder.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/util/os_helper.h"

using Os = ActivityLogDialog::Os;

// Drives both dialogs without starting a terminal: the functions the log dialog uses to learn the
// system and to launch a program are replaced, and message boxes are read through the recorder.
// The replaced functions are shared by all dialogs, so each test depends on init() for a known
// starting state.
class TestLogAboutDialogs : public QObject {
  Q_OBJECT

  tavrix_test::BoxRecorder boxes;
  QList<std::pair<QString, QStringList>> started;
  // The launch replacement reads this at the moment of the call, so a test can set it after the
  // replacement is installed.
  bool start_ok = true;
  std::function<Os()> real_os;

 private slots:
  // Runs once, before any test, so real_os holds the genuine detection before a test overrides it.
  // The launch replacement stays for the whole run and captures this, which outlives every test.
  void initTestCase() {
    real_os = ActivityLogDialog::current_os;
    ActivityLogDialog::start_detached = [this](const QString& program, const QStringList& arguments) {
      started << std::make_pair(program, arguments);
      return start_ok;
    };
  }
  // Runs before each test and each data row. Without it, a system chosen by one test would leak
  // into the next, and launches and box texts would add up.
  void init() {
    boxes.clear();
    started.clear();
    start_ok = true;
    ActivityLogDialog::current_os = real_os;
  }

  // ---- activity log

  void ends_with_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("save_clicked");
    QTest::newRow("ok") << "ok" << int(QDialog::Accepted) << false;
    // Save ends with the same result as OK, so save_clicked is the only thing that tells the
    // caller which button was used.
    QTest::newRow("save") << "save" << int(QDialog::Accepted) << true;
    QTest::newRow("escape") << "escape" << int(QDialog::Rejected) << false;
  }
  void ends_with() {
    QFETCH(QString, action);
    QFETCH(int, result);
    QFETCH(bool, save_clicked);
    ActivityLogDialog d(nullptr, QString());
    // exec() blocks in its own event loop, so the action is queued beforehand and fires once that
    // loop runs. Called directly, it would act before exec() had begun.
    QTimer::singleShot(0, &d, [&] {
      if (action == "ok") d.ui.buttonBox->button(QDialogButtonBox::Ok)->click();
      if (action == "save") d.ui.buttonBox->button(QDialogButtonBox::Save)->click();
      if (action == "escape") QTest::keyClick(&d, Qt::Key_Escape);
    });
    QCOMPARE(d.exec(), result);
    QCOMPARE(d.save_clicked, save_clicked);
  }

  void shows_the_text_literally_at_its_end() {
    QString log;
    // 500 lines are more than the view can show, which gives it something to scroll. The tags and
    // the entity would change or vanish if the text were taken as rich text.
    for (int i = 1; i <= 500; ++i) log += QString("line %1 <b>bold?</b> &amp; <br>\n").arg(i);
    ActivityLogDialog d(nullptr, log);
    d.show();
    QCOMPARE(d.windowTitle(), QString("Activity Log"));
    QCOMPARE(d.ui.activityLogsTextEdit->toPlainText(), log);
    QCOMPARE(d.activity_log, log);
    QScrollBar* bar = d.ui.activityLogsTextEdit->verticalScrollBar();
    // Without this check, a log that fitted the view would pass the next line as 0 equal to 0.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    const QFont font = d.ui.activityLogsTextEdit->font();
    QCOMPARE(font.family(), QString("Courier New"));
    // Compared with a fresh editor rather than a fixed number, since the default size differs
    // between platforms.
    QCOMPARE(font.pointSize(), QPlainTextEdit().font().pointSize() + 1);
    // What the user types there is not the log.
    d.ui.activityLogsTextEdit->appendPlainText("typed");
    QCOMPARE(d.activity_log, log);
  }

  void live_logs_button_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("os");
    QTest::addColumn<bool>("shown");
    QTest::newRow("not enabled on Windows") << false << int(Os::Windows) << false;
    QTest::newRow("not enabled on macOS") << false << int(Os::Mac) << false;
    QTest::newRow("Windows") << true << int(Os::Windows) << true;
    QTest::newRow("macOS") << true << int(Os::Mac) << true;
    // Asking for the button isn't enough: any system other than Windows and macOS keeps it hidden.
    QTest::newRow("Linux") << true << int(Os::Other) << false;
  }
  void live_logs_button() {
    QFETCH(bool, enabled);
    QFETCH(int, os);
    QFETCH(bool, shown);
    ActivityLogDialog::current_os = [os] { return Os(os); };
    ActivityLogDialog d(nullptr, "x", "Tavrix AI Application Log", enabled);
    // isVisible() is true only when the parent window is shown too, so the dialog has to be shown
    // before the button is checked.
    d.show();
    QCOMPARE(d.windowTitle(), QString("Tavrix AI Application Log"));
    QCOMPARE(d.ui.live_logs_button->isVisible(), shown);
  }

  // Uses the real system detection that init() put back, where the table above supplies its own
  // answer.
  void live_logs_hidden_on_this_linux() {
    if (!tavrixcore::OSHelper::is_linux()) QSKIP("Linux only");
    ActivityLogDialog d(nullptr, "x", "Log", true);
    d.show();
    QVERIFY(!d.ui.live_logs_button->isVisible());
  }

  void terminal_command_data() {
    QTest::addColumn<int>("os");
    QTest::addColumn<QString>("log_path");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    const QString ps = "powershell.exe";
    const QStringList ps_head{"-NoProfile", "-NoExit", "-Command"};
    const QString tell = "tell application \"Terminal\" to do script \"tail -f \" & quoted form of ";
    // PowerShell ends a single-quoted string at an apostrophe unless it is doubled, so O'Neil
    // becomes O''Neil.
    QTest::newRow("Windows, apostrophe and blank")
        << int(Os::Windows) << "C:\\Users\\Ann O'Neil\\.tavrix\\logs\\tavrix.log" << ps
        << ps_head + QStringList{"Get-Content -LiteralPath 'C:\\Users\\Ann O''Neil\\.tavrix\\logs\\tavrix.log' -Wait"};
    // Inside single quotes PowerShell expands nothing, so the dollar sign and the double quote
    // pass through unchanged and only the apostrophe is doubled.
    QTest::newRow("Windows, quote, apostrophe, blank and a dollar")
        << int(Os::Windows) << "C:\\Users\\a\"b c'd$e\\.tavrix\\logs\\tavrix.log" << ps
        << ps_head + QStringList{"Get-Content -LiteralPath 'C:\\Users\\a\"b c''d$e\\.tavrix\\logs\\tavrix.log' -Wait"};
    // PowerShell also accepts the typographic apostrophe U+2019 as a single quote, so it has to be
    // doubled like the plain one.
    QTest::newRow("Windows, typographic apostrophe")
        << int(Os::Windows) << QString::fromUtf8("C:\\Users\\Ann O\u2019Neil\\tavrix.log") << ps
        << ps_head + QStringList{QString::fromUtf8(
                         "Get-Content -LiteralPath 'C:\\Users\\Ann O\u2019\u2019Neil\\tavrix.log' -Wait")};
    // Two layers of quoting apply. The path is escaped here as an AppleScript string, so " becomes
    // \", while the apostrophe and blank are left to "quoted form of", which quotes for the shell
    // when the script runs.
    QTest::newRow("macOS, quote, apostrophe and blank")
        << int(Os::Mac) << "/Users/a\"b c'd/.tavrix/logs/tavrix.log"
        << "osascript" << QStringList{"-e", tell + "\"/Users/a\\\"b c'd/.tavrix/logs/tavrix.log\""};
    // The backslash is doubled for AppleScript. The semicolon needs nothing at this stage, because
    // the shell receives it inside the quoted path.
    QTest::newRow("macOS, backslash and semicolon")
        << int(Os::Mac) << "/Users/x\\y;rm/.tavrix/logs/tavrix.log"
        << "osascript" << QStringList{"-e", tell + "\"/Users/x\\\\y;rm/.tavrix/logs/tavrix.log\""};
  }
  void terminal_command() {
    QFETCH(int, os);
    QFETCH(QString, log_path);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    const auto command = ActivityLogDialog::live_logs_command(Os(os), log_path);
    // Must come before the dereferences below: when it fails, QVERIFY leaves the test, so an empty
    // command is never read.
    QVERIFY(command);
    QCOMPARE(command->program, program);
    QCOMPARE(command->arguments, arguments);
    QVERIFY(!ActivityLogDialog::live_logs_command(Os::Other, log_path));
  }

  void follows_the_file_the_core_writes() {
    // The dialog gives the path with the platform's separators and the core with forward slashes,
    // so one side is converted before comparing.
    QCOMPARE(QDir::fromNativeSeparators(ActivityLogDialog::live_log_path()), tavrixcore::CorePaths::log_path());
    QVERIFY(ActivityLogDialog::live_log_path().endsWith(
        QDir::toNativeSeparators(QStringLiteral("/.tavrix/logs/tavrix.log"))));
  }

  void live_logs_click_data() {
    QTest::addColumn<bool>("starts");
    QTest::newRow("terminal started") << true;
    QTest::newRow("terminal failed") << false;
  }
  // A terminal that starts closes the dialog; one that does not is reported and the dialog stays open.
  void live_logs_click() {
    QFETCH(bool, starts);
    start_ok = starts;
    // Fixing the system to macOS shows the button and makes osascript the expected program
    // whatever machine runs the test.
    ActivityLogDialog::current_os = [] { return Os::Mac; };
    ActivityLogDialog d(nullptr, "x", "Log", true);
    d.show();
    d.ui.live_logs_button->click();
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.first().first, QString("osascript"));
    QVERIFY(started.first().second.last().contains(ActivityLogDialog::live_log_path()));
    QCOMPARE(d.isVisible(), !starts);
    QVERIFY(!d.save_clicked);
    if (starts) {
      QCOMPARE(d.result(), int(QDialog::Rejected));
      QVERIFY(boxes.texts().isEmpty());
    } else {
      QCOMPARE(boxes.texts().size(), 1);
      QVERIFY2(boxes.texts().first().contains("Could not open live logs: osascript did not start."),
               qPrintable(boxes.texts().first()));
    }
  }

  // ---- about box

  void about_header_data() {
    QTest::addColumn<QString>("build_date");
    QTest::addColumn<QString>("header");
    QTest::newRow("known date") << "2026-12-01 09:30"
                                << "Tavrix AI version 24.1.0 built on 2026-12-01 09:30 UTC";
    // For the placeholder the whole "built on" part is dropped, but the blank after the version
    // stays.
    QTest::newRow("unknown date") << "_unknown_build_date_"
                                  << "Tavrix AI version 24.1.0 ";
    // Only the exact placeholder counts as unknown. An empty date is still inserted, which leaves
    // two blanks before UTC.
    QTest::newRow("empty date is shown") << ""
                                         << "Tavrix AI version 24.1.0 built on  UTC";
    QTest::newRow("placeholder with a blank") << "_unknown_build_date_ "
                                              << "Tavrix AI version 24.1.0 built on _unknown_build_date_  UTC";
  }
  void about_header() {
    QFETCH(QString, build_date);
    QFETCH(QString, header);
    QCOMPARE(AboutDialog::header_text("24.1.0", build_date), header);
  }

  // The image is fitted into 50 by 50 with its proportions kept: 200 by 100 shrinks by 4 to 50 by
  // 25, and 20 by 10 grows by 2.5 to the same size.
  void about_image_scaling_data() {
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("scaled");
    QTest::newRow("1:1") << QSize(256, 256) << QSize(50, 50);
    QTest::newRow("2:1") << QSize(200, 100) << QSize(50, 25);
    QTest::newRow("1:2") << QSize(100, 200) << QSize(25, 50);
    QTest::newRow("small 2:1 grows") << QSize(20, 10) << QSize(50, 25);
  }
  void about_image_scaling() {
    QFETCH(QSize, image);
    QFETCH(QSize, scaled);
    QPixmap pixmap(image);
    pixmap.fill(Qt::red);
    QCOMPARE(AboutDialog::header_pixmap(pixmap).size(), scaled);
    // A missing image gives a null pixmap back rather than an empty 50 by 50 one.
    QVERIFY(AboutDialog::header_pixmap(QPixmap()).isNull());
  }

  void about_box() {
    AboutDialog d(nullptr);
    QCOMPARE(d.windowTitle(), QString("About Tavrix AI"));
    QCOMPARE(d.ui.header_label->text(), AboutDialog::header_text(AppDef::APP_VERSION, AppDef::BUILD_DATE()));
    // Fails when the build date is the placeholder, since that header has no "built on" part; it
    // also pins the version, so a new version number must be entered here and in the header table.
    QVERIFY(d.ui.header_label->text().startsWith("Tavrix AI version 24.1.0 built on "));
    QVERIFY(d.ui.header_label->textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(d.ui.header_img_label->pixmap().size(), QSize(50, 50));
    d.show();
    QTest::keyClick(&d, Qt::Key_Escape);
    QCOMPARE(d.result(), int(QDialog::Rejected));
  }
};

// Widgets and pixmaps need a full GUI application, unlike the guiless main that suffices for plain
// text parsing.
QTEST_MAIN(TestLogAboutDialogs)
#include "tst_log_about_dialogs.moc"
