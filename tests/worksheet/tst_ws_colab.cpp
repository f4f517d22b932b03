/*
 * Replaces the activity log of one loaded worksheet with made-up entries, builds a pane,
 * initializes it and reads the resulting bubbles back from pane.widgets in log order. Small
 * helpers turn labels and widgets into plain strings, so that whole views can be compared in one
 * check. The worksheet, the current user name and the dark-mode flag are shared by the tests, so a
 * test that changes one of the last two needs it put back. The last test looks at the generated
 * forms alone, without a worksheet.
 */
#include <QtTest>

#include <QLabel>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include "common/ws_fixture.h"
#include "forms/form_classes.h"
#include "foundation/app_state.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/ws_colab_msg_widget.h"
#include "worksheet/ws_colab_widget.h"

using namespace tavrixcore;

// The activity pane over a real worksheet: which bubble each entry gets and how it looks, the views, text from
// outside shown as written, and adding a comment.

namespace {

// initTestCase makes this the current user, so a comment that carries it counts as the user's own.
const QString ME = QStringLiteral("me_user");

// The kinds own and other give comments, ok and err give system lines, and any other word, such as
// neither, sets no flag and no state. The user argument matters only for other; left out, it gives
// a comment without a name.
ActivityLog entry(const QString& kind, const QString& text = QStringLiteral("text"),
                  const std::optional<QString>& user = std::nullopt) {
  ActivityLog a;
  a.activity_text = text;
  // The time is fixed so that the shown text can be compared exactly: it must appear as 05 Mar 24,
  // Tue 14:03:09.
  a.log_time = QDateTime(QDate(2024, 3, 5), QTime(14, 3, 9));
  if (kind == "own" || kind == "other") {
    a.is_comment = true;
    a.activity_username = kind == "own" ? std::optional<QString>(ME) : user;
    a.activity_state = ActivityState::INFO;
  } else if (kind == "ok" || kind == "err") {
    a.is_sys_log = true;
    a.activity_state = kind == "ok" ? ActivityState::SUCCESS : ActivityState::ERROR;
  }
  return a;
}

// What a rich-text label shows, as plain text.
QString shown(const QLabel* label) {
  // A plain-text label shows its characters as they are. Reading it as HTML would turn a literal
  // tag or entity into markup and give a wrong result.
  if (label->textFormat() == Qt::PlainText) return label->text();
  QTextDocument doc;
  doc.setHtml(label->text());
  return doc.toPlainText();
}

// The links of a label's rich text: address and shown text.
QList<QPair<QString, QString>> links(const QLabel* label) {
  QList<QPair<QString, QString>> out;
  // The lazy match ends at the nearest closing tag, so two links in one text stay two matches.
  static const QRegularExpression a(QStringLiteral("<a href=\"([^\"]*)\">(.*?)</a>"));
  for (auto it = a.globalMatch(label->text()); it.hasNext();) {
    const auto m = it.next();
    // Both captured parts are still escaped HTML. Passing them through a document turns &amp;amp;
    // back into &amp;, so an address with a query can be compared with the text as it was written.
    QTextDocument d1, d2;
    d1.setHtml(m.captured(1));
    d2.setHtml(m.captured(2));
    out << qMakePair(d1.toPlainText(), d2.toPlainText());
  }
  return out;
}

// Maps each bubble's runtime class to a short word, in pane order. Any class other than the two
// comment widgets counts as a line.
QStringList kinds(const WSColabWidget& pane) {
  QStringList out;
  for (const auto* w : pane.widgets) {
    const QString c = QString::fromLatin1(w->metaObject()->className());
    out << (c == "WSColabOutboundMsgWidget" ? "own" : c == "WSColabInboundMsgWidget" ? "other" : "line");
  }
  return out;
}

}  // namespace

class TestWSColab : public QObject {
  Q_OBJECT
  WorksheetManagerPtr wsm_;

  // Replaces the whole list, so entries set by an earlier test do not show up in the next pane.
  void set_log(const QList<ActivityLog>& list) { wsm_->ws()->set_activity_log_list(list); }

 private slots:
  void initTestCase() {
    // Own comments are recognised by comparing with this global name, so it has to be set before a
    // pane is initialized.
    core_conf_glbl().current_username.set(ME);
    wsm_ = WorksheetManager::create();
    const QString csv = ws_fixture::write_people_csv(tavrix_test::temp_dir("ws_colab"));
    QVERIFY(wsm_->load(std::make_shared<LocalFileConnConf>(csv)).success);
  }
  // Qt Test calls this after every test row, including a failed one, so a dark row cannot change
  // the colours expected by the next.
  void cleanup() { session_state_glbl().is_dark_mode = false; }

  void bubble_kind_and_style_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("bubble");
    QTest::addColumn<QString>("style");
    // The style sheets are compared as exact strings, so spaces and order count. Comments end in c
    // and system lines in s; an error line puts the red text colour between the background and s.
    const QString c = " border-radius: 10px; padding: 5px 5px 5px 5px;";
    const QString s = " border-radius: 5px; padding: 2px 2px 2px 2px;";
    const QString red = " color: rgb(255, 72, 59);";
    QTest::newRow("own light") << "own" << false << "own"
                               << "background-color: rgb(217, 253, 211);" + c;
    QTest::newRow("own dark") << "own" << true << "own"
                              << "background-color: rgb(70, 115, 36);" + c;
    QTest::newRow("other light") << "other" << false << "other"
                                 << "background-color: white;" + c;
    QTest::newRow("other dark") << "other" << true << "other"
                                << "background-color: rgb(88, 88, 102);" + c;
    QTest::newRow("system light") << "ok" << false << "line"
                                  << "background-color: lightgray;" + s;
    QTest::newRow("system dark") << "ok" << true << "line"
                                 << "background-color: rgb(36, 36, 36);" + s;
    QTest::newRow("error light") << "err" << false << "line"
                                 << "background-color: lightgray;" + red + s;
    QTest::newRow("error dark") << "err" << true << "line"
                                << "background-color: rgb(36, 36, 36);" + red + s;
  }
  void bubble_kind_and_style() {
    QFETCH(QString, kind);
    QFETCH(bool, dark);
    QFETCH(QString, bubble);
    QFETCH(QString, style);
    // The mode is set before the pane is built, so that the bubbles take their colours from it.
    session_state_glbl().is_dark_mode = dark;
    set_log({entry(kind, "hello", QStringLiteral("ann"))});
    WSColabWidget pane(nullptr, {});
    pane.initialize(wsm_);
    QCOMPARE(kinds(pane), QStringList{bubble});
    const QLabel* label = pane.widgets[0]->content_label();
    QCOMPARE(label->styleSheet(), style);
    QCOMPARE(shown(label), QStringLiteral("hello"));
    const auto* time = pane.widgets[0]->findChild<QLabel*>("date_time_label");
    QCOMPARE(time->text(), QStringLiteral("05 Mar 24, Tue 14:03:09"));
    if (bubble == "other") {
      const auto* name = pane.widgets[0]->findChild<QLabel*>("username_label");
      // The label holds styled text, so the name is read as shown, and the bold weight is then
      // looked for in the raw text.
      QCOMPARE(shown(name), QStringLiteral("ann"));
      QVERIFY(name->text().contains("font-weight:700"));
    }
  }

  // The task number is cast to ColabTask. Of five entries, 0 shows all, 1 the two comments, 2 the
  // two system lines and 3 just the failed one. The entry that is neither comment nor system line
  // appears only under 0.
  void views_filter_the_log_data() {
    QTest::addColumn<int>("task");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all") << 0 << QStringList{"line", "own", "other", "line", "line"};
    QTest::newRow("comments") << 1 << QStringList{"own", "other"};
    QTest::newRow("system") << 2 << QStringList{"line", "line"};
    QTest::newRow("errors") << 3 << QStringList{"line"};
  }
  void views_filter_the_log() {
    QFETCH(int, task);
    QFETCH(QStringList, expected);
    // The last entry is neither a comment nor a system line; an other user's comment has no name.
    set_log({entry("ok"), entry("own"), entry("other"), entry("err", "failed"), entry("neither")});
    WSColabWidget pane(nullptr, {});
    pane.initialize(wsm_, ColabTask(task));
    QCOMPARE(kinds(pane), expected);
    // A refresh without a view keeps it, and rebuilds rather than adds.
    pane.initialize(wsm_);
    QCOMPARE(kinds(pane), expected);
    // Bubbles left in the layout by the first initialize would make this count too high: 10 and
    // not 5 in the full view.
    QCOMPARE(pane.ui->scroll_area_vl->count(), expected.size());
    // Only the unfiltered view has the nameless comment at index 2 and the failed line at index 3.
    if (task == 0) {
      QCOMPARE(shown(pane.widgets[2]->findChild<QLabel*>("username_label")), QStringLiteral("unknown user"));
      QVERIFY(pane.widgets[3]->content_label()->styleSheet().contains("255, 72, 59"));
    }
  }

  // Ownership is worked out when the pane is filled and is not stored in the entry: the same
  // comment turns into another user's bubble, with its name shown, once the current user differs.
  void own_comment_follows_the_current_user() {
    set_log({entry("own")});
    WSColabWidget pane(nullptr, {});
    core_conf_glbl().current_username.set("someone_else");
    pane.initialize(wsm_);
    // The name is put back before the checks, because a failed QCOMPARE returns at once and would
    // leave the wrong user for later tests.
    core_conf_glbl().current_username.set(ME);
    QCOMPARE(kinds(pane), QStringList{"other"});
    QCOMPARE(shown(pane.widgets[0]->findChild<QLabel*>("username_label")), ME);
  }

  void outside_text_shows_as_written_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("link_addresses");  // each shown with its full address
    QTest::newRow("markup") << "<b>bold</b> & <i>it</i>" << QStringList{};
    QTest::newRow("script") << "<script>alert('x')</script><img src=x onerror=alert(1)>" << QStringList{};
    // Text that already looks escaped must not be decoded: the reader sees the entity's own
    // characters, not the tag they stand for.
    QTest::newRow("entity") << "&lt;b&gt; stays &amp;lt;" << QStringList{};
    // The query belongs to the link, but the full stop that ends the sentence does not.
    QTest::newRow("plain address") << "Saved to https://example.com/a?b=1&c=2. Done"
                                   << QStringList{"https://example.com/a?b=1&c=2"};
    // The typed tag shows as plain characters, and the address between its quotes becomes a link
    // of its own, so the words "click here" cannot hide where it leads.
    QTest::newRow("hidden address") << "<a href=\"http://evil.example/x\">click here</a>"
                                    << QStringList{"http://evil.example/x"};
    QTest::newRow("two lines") << "line one\nhttp://a.example line two" << QStringList{"http://a.example"};
  }
  void outside_text_shows_as_written() {
    QFETCH(QString, text);
    QFETCH(QStringList, link_addresses);
    // In an activity line, in another user's name, and in comments.
    set_log({entry("ok", text), entry("other", text, text), entry("own", text)});
    WSColabWidget pane(nullptr, {});
    pane.initialize(wsm_);
    QCOMPARE(pane.widgets.size(), 3);
    const QLabel* line = pane.widgets[0]->content_label();
    QCOMPARE(shown(line), text);
    QStringList addresses;
    for (const auto& [address, shown_text] : links(line)) {
      QCOMPARE(shown_text, address);
      addresses << address;
    }
    // Comparing the complete list in order also catches a link that should not have been made, as
    // in the rows that expect none.
    QCOMPARE(addresses, link_addresses);
    // A name stays on one line.
    QCOMPARE(shown(pane.widgets[1]->findChild<QLabel*>("username_label")), QString(text).replace('\n', ' '));
    // Comment bubbles keep the line break that the name loses, so the content must equal the text
    // unchanged.
    QCOMPARE(shown(pane.widgets[1]->content_label()), text);
    QCOMPARE(shown(pane.widgets[2]->content_label()), text);
  }

  void adding_a_comment_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("empty") << "" << false;
    // Spaces and a line break are not an empty string, so a plain test for emptiness would let
    // this row through.
    QTest::newRow("blanks") << "  \n " << false;
    QTest::newRow("text") << "looks <b>fine</b>" << true;
  }
  void adding_a_comment() {
    QFETCH(QString, typed);
    QFETCH(bool, recorded);
    set_log({});
    int calls = 0;
    // No list has a size of -1, so this value would reveal a callback that never ran.
    qsizetype entries_at_call = -1;
    WSColabWidget pane(nullptr, [&] {
      ++calls;
      // The size is read at the moment of the call, which shows that the comment is already in the
      // log when the callback runs.
      entries_at_call = wsm_->ws()->activity_log_list().size();
    });
    pane.initialize(wsm_);
    pane.ui->msg_text_edit->setPlainText(typed);
    // click runs the connected slots before it returns, so the log and the counters can be read
    // straight away.
    pane.ui->add_msg_tool_button->click();
    const auto log = wsm_->ws()->activity_log_list();
    QCOMPARE(log.size(), recorded ? 1 : 0);
    QCOMPARE(calls, recorded ? 1 : 0);
    // Refused input stays in the editor as typed, so nothing the user wrote is lost. The early
    // return is also needed because log[0] does not exist in this case.
    if (!recorded) {
      QCOMPARE(pane.ui->msg_text_edit->toPlainText(), typed);
      return;
    }
    QCOMPARE(entries_at_call, 1);
    // The log keeps the raw text, tags included; making it harmless to show is left to the
    // bubbles.
    QCOMPARE(log[0].activity_text, typed);
    QVERIFY(log[0].is_comment && log[0].belongs_to(ME));
    QCOMPARE(pane.ui->msg_text_edit->toPlainText(), QString());
  }

  void forms_build_what_the_bubbles_use() {
    // The hosts own the widgets that setupUi creates, and being declared before the forms they
    // outlive them.
    QWidget pane_host, in_host, out_host, line_host;
    Ui_CollabForm pane;
    pane.setupUi(&pane_host);
    QCOMPARE(pane_host.objectName(), QStringLiteral("ws_colab_widget"));
    QCOMPARE(pane.scroll_area_vl->count(), 0);
    QCOMPARE(pane.msg_text_edit->toPlainText(), QString());
    QCOMPARE(pane.msg_text_edit->placeholderText(), QStringLiteral("You can add your comments here..."));
    QCOMPARE(pane.add_msg_tool_button->shortcut(), QKeySequence(QStringLiteral("Ctrl+Return")));
    QCOMPARE(pane.add_msg_tool_button->arrowType(), Qt::RightArrow);
    QCOMPARE(pane.msg_text_edit->maximumHeight(), 120);
    Ui_CollabInboundForm in;
    in.setupUi(&in_host);
    QCOMPARE(in_host.objectName(), QStringLiteral("ws_colab_inbound_msg_widget"));
    QCOMPARE(in_host.size(), QSize(503, 172));
    QCOMPARE(in_host.findChildren<QLabel*>().size(), 3);
    // With a plain-text format the label does not interpret markup in another user's comment.
    QCOMPARE(in.content_label->textFormat(), Qt::PlainText);
    Ui_CollabOutboundForm out;
    out.setupUi(&out_host);
    QCOMPARE(out_host.objectName(), QStringLiteral("ws_colab_outbound_msg_widget"));
    QCOMPARE(out_host.size(), QSize(394, 206));
    QCOMPARE(out_host.findChildren<QLabel*>().size(), 2);
    // The fixed gap: at the right of an inbound comment, at the left of an outbound one.
    QVERIFY(in.comment_container_widget_h_layout->itemAt(1)->spacerItem());
    QVERIFY(out.comment_container_widget_h_layout->itemAt(0)->spacerItem());
    Ui_CollabActivityForm line;
    line.setupUi(&line_host);
    QCOMPARE(line_host.objectName(), QStringLiteral("ws_colab_activity_widget"));
    QCOMPARE(line_host.size(), QSize(205, 70));
    QCOMPARE(line.content_label->text(), QStringLiteral("test"));
    // Without this property a click on a link would only emit a signal and would not open the
    // address.
    QVERIFY(line.content_label->openExternalLinks());
    line.retranslateUi(&line_host);
    QCOMPARE(line.date_time_label->text(), QStringLiteral("2022-09-29 08:23:27"));
  }
};

// Widgets need a QApplication, which this main creates because the program links to Qt Widgets.
QTEST_MAIN(TestWSColab)
#include "tst_ws_colab.moc"
