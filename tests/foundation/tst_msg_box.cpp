/*
 * Calls MsgBox's message methods and checks the text, details, title, icon, buttons and modality
 * of the box that results. Most tests create a BoxRecorder first, then read the recorded box from
 * rec.boxes and set rec.answer or rec.tick_checkbox to play the user's part. The last two tests
 * use no recorder: the call blocks in a real modal event loop, so a timer started beforehand has
 * to find the box and click it. Both timers also reject any open message box after about five
 * seconds, so a failure ends the test instead of hanging it.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "common/foundation_test_util.h"
#include "foundation/msg_box.h"
#include "support/test_support.h"
#include "tavrixcore/core_def/errors.h"

using foundation_test::BoxRecorder;

class TestMsgBox : public QObject {
  Q_OBJECT

 private slots:
  void kinds_have_fixed_values();
  void long_message_moves_to_details_data();
  void long_message_moves_to_details();
  void error_heading_and_traceback();
  void caret_pair_is_set_fixed_width();
  void titles_and_icons_data();
  void titles_and_icons();
  void details_and_extra_check_box();
  void question_buttons_and_reply();
  void custom_picture();
  void kind_pictures_come_from_the_bundle();
  void modality_follows_active_modal_widget();
  void mac_cuts_long_details();
  void real_modal_loop_returns_clicked_button();
  void waiting_box_comes_back_on_top();
};

// Pins the numbers behind the enum, so reordering or inserting a kind fails here.
void TestMsgBox::kinds_have_fixed_values() {
  QCOMPARE(static_cast<int>(MsgBoxType::INFO), 0);
  QCOMPARE(static_cast<int>(MsgBoxType::SUCCESS), 1);
  QCOMPARE(static_cast<int>(MsgBoxType::ERROR), 2);
  QCOMPARE(static_cast<int>(MsgBoxType::WARN), 3);
  QCOMPARE(static_cast<int>(MsgBoxType::QUESTION), 4);
  // A value outside the enum is expected to fall back to the title and icon of an info box.
  const auto unknown = static_cast<MsgBoxType>(7);
  QCOMPARE(MsgBox::_get_default_title(unknown), QStringLiteral("Info"));
  QCOMPARE(MsgBox::_get_default_icon(unknown), QMessageBox::Information);
}

void TestMsgBox::long_message_moves_to_details_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("msg");
  QTest::addColumn<QString>("details");
  QTest::addColumn<QString>("expected_text");
  QTest::addColumn<QString>("expected_details");

  const QString m500(500, QLatin1Char('a'));
  const QString m501 = m500 + QLatin1Char('b');
  // A message over 500 characters is shown as its first 500 followed by this marker. The whole
  // message then goes to the top of the details, followed by a blank line and any details the
  // caller gave.
  const QString cut = m500 + QStringLiteral("...\n...");
  QTest::newRow("500 shown whole") << "info" << m500 << "" << m500 << "";
  QTest::newRow("501 cut, whole message heads details") << "info" << m501 << "" << cut << m501 + "\n\n";
  // For example, 501 characters with details "D" show 500 characters and the marker, and the
  // details become the full message, two newlines and "D".
  QTest::newRow("501 with details") << "success" << m501 << "D" << cut << m501 + "\n\nD";
  // An error box adds no heading: its own text is what is counted.
  const QString m480(480, QLatin1Char('e'));
  QTest::newRow("error: 500 whole") << "error" << m500 << "" << m500 << "";
  QTest::newRow("error: 501 cut") << "error" << m501 << "" << cut << m501 + "\n\n";
  QTest::newRow("error: a short cause whole") << "error" << m480 << "" << m480 << "";
  // Characters outside the basic plane count once each and are never split.
  const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
  QString wide;
  for (int i = 0; i < 501; ++i) wide += smile;
  // wide holds 501 characters of two UTF-16 units each, 1002 units in all. The cut keeps 500
  // characters, so the expected text is left(1000); counting units would have stopped after 250.
  QTest::newRow("code points, not UTF-16 units")
      << "warning" << wide << "" << wide.left(1000) + "...\n..." << wide + "\n\n";
  QString wide500;
  for (int i = 0; i < 500; ++i) wide500 += smile;
  // 500 characters take up 1000 units here and must still be shown whole.
  QTest::newRow("500 code points shown whole") << "warning" << wide500 << "" << wide500 << "";
}

void TestMsgBox::long_message_moves_to_details() {
  QFETCH(QString, kind);
  QFETCH(QString, msg);
  QFETCH(QString, details);
  QFETCH(QString, expected_text);
  QFETCH(QString, expected_details);
  BoxRecorder rec;
  MsgBox box(nullptr);
  // Exactly one of these calls runs for a row. A kind that matched none would leave rec.boxes
  // empty and fail the size check below.
  if (kind == "info") box.information(msg, details);
  if (kind == "success") box.success(msg, details);
  if (kind == "error") box.error(msg, details);
  if (kind == "warning") box.warning(msg, details);
  QCOMPARE(rec.boxes.size(), 1);
  QCOMPARE(rec.boxes[0].text, expected_text);
  QCOMPARE(rec.boxes[0].details, expected_details);
}

void TestMsgBox::error_heading_and_traceback() {
  BoxRecorder rec;
  MsgBox box(nullptr);
  box.error(QStringLiteral("Bad input"), {}, {}, std::nullopt, false, true);
  QCOMPARE(rec.boxes.last().text, QStringLiteral("Bad input"));
  box.warning(QStringLiteral("Careful"));
  QCOMPARE(rec.boxes.last().text, QStringLiteral("Careful"));
  // With neither details nor a traceback asked for, a short message leaves the details empty.
  QVERIFY(rec.boxes.last().details.isEmpty());
  try {
    throw tavrixcore::InvalidInputError(QStringLiteral("bad number"));
  } catch (...) {
    // The true in fifth place asks for the current exception to be added to the details, so the
    // call has to be made inside the catch block, while that exception is being handled.
    box.error(QStringLiteral("Load failed"), {}, {}, std::nullopt, true);
    // InvalidInputError is written as "ValueError" in the traceback. Only the start is compared,
    // so more text may follow.
    QVERIFY(rec.boxes.last().details.startsWith(QStringLiteral("Exception traceback:\nValueError: bad number")));
    box.warning(QStringLiteral("Load failed"), QStringLiteral("given"), {}, std::nullopt, true);
    // The caller's details come first and the traceback heading follows with no separator, hence
    // "givenException".
    QVERIFY(rec.boxes.last().details.startsWith(QStringLiteral("givenException traceback:\nValueError: bad number")));
  }
}

// An expression and caret line pair in a message comes as rich text with the pair in a <pre> block; other
// messages stay plain.
void TestMsgBox::caret_pair_is_set_fixed_width() {
  BoxRecorder rec;
  MsgBox box(nullptr);
  // The caret marks a place in the line above it, which works only if every character has the same
  // width and the leading spaces survive. That is what the <pre> block provides.
  box.error(QStringLiteral("Unexpected '>' at position 4\na <> >b\n    ^\n\nCould not run step: Filter a <> >b"), {},
            {}, std::nullopt, false, true);
  box.error(QStringLiteral("Price < 5 & ^ stays plain"), {}, {}, std::nullopt, false, true);
  QCOMPARE(rec.boxes.size(), 2);
  QCOMPARE(rec.boxes[0].text_format, Qt::RichText);
  // As rich text the message must have its < and > escaped, both inside and outside the block. The
  // newline before the expression disappears into the <pre> tag, and the two after the caret leave
  // a single <br>.
  QCOMPARE(rec.boxes[0].text, QStringLiteral("Unexpected '&gt;' at position 4<pre>a &lt;&gt; &gt;b\n    "
                                             "^</pre><br>Could not run step: Filter a &lt;&gt; &gt;b"));
  // A caret within a sentence is not a pair, so the message stays plain and its < and & are not
  // escaped.
  QVERIFY(rec.boxes[1].text_format != Qt::RichText);
  QCOMPARE(rec.boxes[1].text, QStringLiteral("Price < 5 & ^ stays plain"));
}

void TestMsgBox::titles_and_icons_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("expected_title");
  QTest::addColumn<int>("expected_icon");
  // An empty title asks for the default title of the kind.
  QTest::newRow("success") << "success"
                           << ""
                           << "Success" << int(QMessageBox::Information);
  QTest::newRow("info") << "info"
                        << ""
                        << "Info" << int(QMessageBox::Information);
  // Error and warning boxes share the standard Warning icon and differ by title.
  QTest::newRow("error uses the warning icon") << "error"
                                               << ""
                                               << "Error" << int(QMessageBox::Warning);
  QTest::newRow("warning") << "warning"
                           << ""
                           << "Warning" << int(QMessageBox::Warning);
  QTest::newRow("question") << "question"
                            << ""
                            << "Question" << int(QMessageBox::Question);
  // A title given by the caller replaces the default but leaves the icon of the kind alone.
  QTest::newRow("given title") << "error"
                               << "Saving"
                               << "Saving" << int(QMessageBox::Warning);
}

void TestMsgBox::titles_and_icons() {
  QFETCH(QString, kind);
  QFETCH(QString, title);
  QFETCH(QString, expected_title);
  QFETCH(int, expected_icon);
  BoxRecorder rec;
  MsgBox box(nullptr);
  // Without its picture a kind shows its standard icon.
  box.success_pixmap = box.information_pixmap = box.err_pixmap = box.warning_pixmap = box.question_pixmap =
      std::nullopt;
  if (kind == "success") box.success(QStringLiteral("m"), {}, title);
  if (kind == "info") box.information(QStringLiteral("m"), {}, title);
  if (kind == "error") box.error(QStringLiteral("m"), {}, title);
  if (kind == "warning") box.warning(QStringLiteral("m"), {}, title);
  if (kind == "question") box.question(QStringLiteral("m"), {}, title);
  QCOMPARE(rec.boxes.size(), 1);
  QCOMPARE(rec.boxes[0].title, expected_title);
  QCOMPARE(int(rec.boxes[0].icon), expected_icon);
}

void TestMsgBox::details_and_extra_check_box() {
  BoxRecorder rec;
  MsgBox box(nullptr);
  // Before any box has been shown the reply is false.
  QVERIFY(!box.additional_question_reply());
  rec.tick_checkbox = true;
  // An empty label still adds the check box, because what counts is whether the optional holds a
  // value, not what the text is.
  box.information(QStringLiteral("m"), {}, {}, QString());
  QVERIFY(rec.boxes.last().has_checkbox);
  QCOMPARE(rec.boxes.last().checkbox_text, QString());
  QVERIFY(rec.boxes.last().details.isEmpty());
  QVERIFY(box.additional_question_reply());
  box.information(QStringLiteral("m"), QStringLiteral("d"), {}, QStringLiteral("Do not ask again"));
  QCOMPARE(rec.boxes.last().checkbox_text, QStringLiteral("Do not ask again"));
  QCOMPARE(rec.boxes.last().details, QStringLiteral("d"));
  QVERIFY(box.additional_question_reply());
  box.information(QStringLiteral("m"));
  QVERIFY(!rec.boxes.last().has_checkbox);
  // The reply belongs to the latest box. This one has no check box, so the earlier true is cleared
  // even though the recorder is still set to tick.
  QVERIFY(!box.additional_question_reply());
}

void TestMsgBox::question_buttons_and_reply() {
  BoxRecorder rec;
  MsgBox box(nullptr);
  rec.answer = QMessageBox::Ok;
  QCOMPARE(box.question(QStringLiteral("Go?")), std::optional(QMessageBox::Ok));
  // Without a buttons argument a question offers only Ok.
  QCOMPARE(rec.boxes.last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

  rec.answer = QMessageBox::Yes;
  // Yes and No are reached through the MsgBox object, so callers can combine buttons without
  // naming QMessageBox.
  const auto reply = box.question(QStringLiteral("Close?"), {}, {}, std::nullopt, box.Yes | box.No, box.No);
  QCOMPARE(reply, std::optional(QMessageBox::Yes));
  QCOMPARE(rec.boxes.last().buttons, QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
  QCOMPARE(rec.boxes.last().default_button, QMessageBox::No);

  rec.answer = QMessageBox::NoButton;
  // Closing without a click comes back as an optional holding NoButton, not as an empty optional.
  QCOMPARE(box.question(QStringLiteral("Nothing clicked")), std::optional(QMessageBox::NoButton));
}

void TestMsgBox::custom_picture() {
  const QString path = tavrix_test::temp_dir(QStringLiteral("msg_box")) + QStringLiteral("/tick.png");
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::green);
  // The picture has to exist as a real file, since MsgBox is given a path and not an image.
  QVERIFY(image.save(path));
  BoxRecorder rec;
  MsgBox box(nullptr);
  // For information() the fifth argument is a picture path, while error() and warning() take a
  // bool in that place.
  box.information(QStringLiteral("m"), {}, {}, std::nullopt, path);
  QVERIFY(rec.boxes.last().has_pixmap);
  // A picture that cannot be loaded is dropped and the box falls back to its standard icon.
  box.information(QStringLiteral("m"), {}, {}, std::nullopt, QStringLiteral(":/rc/img/none/such.png"));
  QVERIFY(!rec.boxes.last().has_pixmap);
  QCOMPARE(rec.boxes.last().icon, QMessageBox::Information);
}

void TestMsgBox::kind_pictures_come_from_the_bundle() {
  BoxRecorder rec;
  MsgBox box(nullptr);
  // The pictures are optionals filled when the MsgBox is created, so this checks that they hold a
  // value before any box is shown.
  QVERIFY2(box.err_pixmap && box.success_pixmap && box.question_pixmap && box.information_pixmap,
           "the image bundle provides the pictures of the kinds");
  box.error(QStringLiteral("m"));
  QVERIFY(rec.boxes.last().has_pixmap);
  QCOMPARE(box.Yes, QMessageBox::Yes);
  QCOMPARE(box.No, QMessageBox::No);
}

void TestMsgBox::modality_follows_active_modal_widget() {
  BoxRecorder rec;
  QWidget owner;
  MsgBox box(&owner);
  box.information(QStringLiteral("m"));
  // With no modal widget active, the box blocks only its owner's window.
  QCOMPARE(rec.boxes.last().modality, Qt::WindowModal);

  QDialog dialog;
  // Modality has to be set before show(), as Qt does not apply a change to a window already
  // visible.
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  QVERIFY(tavrix_test::wait_until([] { return QApplication::activeModalWidget() != nullptr; }));
  box.information(QStringLiteral("m"));
  // Over an active modal dialog the box becomes application modal, although its owner is still the
  // plain widget.
  QCOMPARE(rec.boxes.last().modality, Qt::ApplicationModal);
  dialog.close();
}

void TestMsgBox::mac_cuts_long_details() {
  const QString d200(200, QLatin1Char('d'));
  // 200 characters is the longest text left alone. With 201 the first 200 are kept and the pointer
  // to the logs is added. The second argument switches the cut on, so both outcomes can be tested
  // on any platform.
  QCOMPARE(MsgBox::_cut_details(d200, true), d200);
  QCOMPARE(MsgBox::_cut_details(d200 + "x", true), d200 + " ...\n\nSee more in logs");
  QCOMPARE(MsgBox::_cut_details(d200 + "x", false), d200 + "x");
}

void TestMsgBox::real_modal_loop_returns_clicked_button() {
  MsgBox box(nullptr);
  QTimer clicker;
  int ticks = 0;
  // This runs inside the event loop that question() starts, as the test function itself is blocked
  // there until the box closes.
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    ++ticks;
    // Early ticks may come before the box is up. The cast then gives null and the tick does
    // nothing but count.
    auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (shown && shown->button(QMessageBox::Yes)) shown->button(QMessageBox::Yes)->click();
    // 500 ticks of 10 ms are about five seconds.
    if (ticks > 500) {  // never leave the test hanging
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* mb = qobject_cast<QMessageBox*>(w)) mb->reject();
    }
  });
  clicker.start(10);
  const auto reply = box.question(QStringLiteral("Proceed?"), {}, {}, QStringLiteral("Remember"), box.Yes | box.No);
  clicker.stop();
  QCOMPARE(reply, std::optional(QMessageBox::Yes));
  // The check box was offered but never ticked, so only the button click is reported.
  QVERIFY(!box.additional_question_reply());
}

void TestMsgBox::waiting_box_comes_back_on_top() {
  // A load's warning waits while a second question opens above it; once that one is answered and the main
  // window raised, the warning is the active window again, not hidden behind it.
  QWidget main_window;
  main_window.resize(400, 300);
  main_window.show();
  MsgBox outer(&main_window);
  MsgBox inner(&main_window);
  bool inner_done = false;
  // Fires while outer.warning() below is already waiting, so the question opens in a second event
  // loop nested in the first. inner_done is set only after that question has been answered and the
  // main window raised.
  QTimer::singleShot(50, [&] {
    inner.question(QStringLiteral("Tutorial?"), {}, QStringLiteral("question"), {}, inner.Yes | inner.No);
    main_window.raise();
    main_window.activateWindow();
    inner_done = true;
  });
  QString active_after;
  QTimer driver;
  int ticks = 0, ticks_after = 0;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The two boxes are told apart by window title, so the titles passed to question() and
    // warning() must match the strings compared here.
    if (shown && shown->windowTitle() == QStringLiteral("question")) shown->button(QMessageBox::Yes)->click();
    // ticks_after starts counting only once inner_done is true. Waiting 20 ticks, about 200 ms,
    // gives the window system time to settle which window is active.
    if (inner_done && ++ticks_after == 20) {
      active_after = QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle() : QString();
      // Accepting the warning ends the outer loop and lets outer.warning() return. The title has
      // to be read before this, while the box is still open.
      if (shown) shown->accept();
    }
    if (++ticks > 500) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* mb = qobject_cast<QMessageBox*>(w)) mb->reject();
    }
  });
  // Both timers must be set up before the next call, which does not return until the driver closes
  // the box.
  driver.start(10);
  outer.warning(QStringLiteral("loaded with warnings"), {}, QStringLiteral("warning"));
  driver.stop();
  QVERIFY(inner_done);
  QCOMPARE(active_after, QStringLiteral("warning"));
}

QTEST_MAIN(TestMsgBox)
#include "tst_msg_box.moc"
