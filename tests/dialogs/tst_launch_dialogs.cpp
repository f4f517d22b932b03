// The AWS and Kubernetes launch dialogs driven offscreen: version warnings, automatic shutdown, automatic names,
// families and types, worker versions, image extensions and display texts, sizes.
#include <QtTest>
#include <QtWidgets>

#include "dialogs/cloud_launch_dialog.h"
#include "dialogs/k8s_launch_dialog.h"
#include "foundation/app_def.h"
#include "foundation/msg_box.h"
#include "support/box_recorder.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/cloud_instance_family.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/user_node_conf/user_node_conf.h"

using namespace tavrixcore;
using Verdict = LaunchDialogCommon::VersionVerdict;

namespace {

// Fixed UTC dates keep the newest-first order independent of the clock and time zone of the
// machine. DAY1 is the default of tmpl(), and DAY2 marks the newer templates.
const QDateTime DAY1(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
const QDateTime DAY2(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC);

// The defaults describe a CPU template with no version limits, no order and no startup script, so
// a test names just what it is about. The friendly name is the part after the last slash:
// r/tavrix:1 gives tavrix:1.
InstanceTemplate tmpl(const QString& id, const QString& min = {}, const QString& rec = {}, bool gpu = false,
                      const QDateTime& created = DAY1, std::optional<int> order = {}, const QString& script = {}) {
  InstanceTemplate t;
  t.instance_template_id = id;
  t.friendly_name = id.section(u'/', -1);
  t.min_app_version = min;
  t.rec_app_version = rec;
  t.is_gpu = gpu;
  t.created_date = created;
  t.order = order;
  t.startup_script = script;
  return t;
}

// Always sets two CPU cores, which is why each expected AWS text says "2 Intel vCPUs". Power,
// local SSD and network are left alone, and aws_type_texts fills them in itself.
CloudInstanceTypeDef size(const QString& name, double gpus = 0, bool is_default = false, double memory = 8) {
  CloudInstanceTypeDef t;
  t.instance_type = name;
  t.cpu_cores = 2;
  t.memory_gb = memory;
  t.gpu_cores = gpus;
  t.default_ = is_default;
  t.cloud = QStringLiteral("k8s");
  return t;
}

std::shared_ptr<CloudRegion> aws_region() {
  return std::make_shared<AWSRegion>(QStringLiteral("us-east-1"), QStringLiteral("US East"));
}

std::shared_ptr<CloudRegion> k8s_region() {
  return std::make_shared<K8sRegion>(
      std::make_shared<K8sConfig>(QStringLiteral("https://k8s.sim.local"), QStringLiteral("ann@sim.local")));
}

// Index order is kept, so a comparison also checks how the dialog sorted its entries.
QStringList item_texts(const QComboBox* combo) {
  QStringList out;
  for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
  return out;
}

// Returns null when the box has no OK button, so callers rely on the dialog's form providing one.
QPushButton* ok_button(QDialogButtonBox* box) { return box->button(QDialogButtonBox::Ok); }

// The application's own version, 24.1.0, is written into the expected text, so the dialog tests
// hold for a build that reports that version. The spaces before the line breaks belong to the
// text.
const QString TOO_OLD =
    "A new Cloud Worker version is available but not compatible with your app\nCurrent App version : 24.1.0\nMin "
    "required App version : 24.2.0 \nPlease upgrade your app, or choose an older Cloud Worker version";
// Shown when the minimum is met but the recommended version is newer than the application. Unlike
// the text above, it goes with an enabled OK button.
const QString RECOMMEND =
    "A new Tavrix AI Cloud Worker version is available\nYour App version : 24.1.0 \nRecommended App version : 24.1.1 "
    "\nPlease consider upgrading your app to the latest version";

}  // namespace

// These tests share the global settings as well as the box recorder, because the dialogs read and
// store the shutdown minutes there and take the worker number from there. init() puts both
// settings back, so the tests do not depend on their order.
class TestLaunchDialogs : public QObject {
  Q_OBJECT
  tavrix_test::BoxRecorder boxes;

  // Static, so the texts can be checked without building a dialog. false gives the short label of
  // the combo, true the HTML list of details.
  static QString aws_type_text(const CloudInstanceTypeDef& t, bool long_text) {
    return CloudLaunchDialog::_get_instance_type_text(t, long_text);
  }
  // No value means that the image has no extension. An empty string means that the dash is there
  // with nothing after it, and the k8s_extensions rows keep the two apart.
  static std::optional<QString> extension_of(const InstanceTemplate& t) {
    return K8sLaunchDialog::_get_extension_name(t);
  }
  static QString friendly_extension(const QString& e) { return K8sLaunchDialog::_get_extension_friendly_name(e); }

 private slots:
  void initTestCase() {}
  // Runs before each data row too. Without it, the -1 stored by one auto_shutdown row would give
  // aws_defaults an unchecked box.
  void init() {
    boxes.clear();
    // Automatic names take the number after the latest one, so 4 here makes the 5 in "Worker-5"
    // and "Worker-geo-db-5".
    core_conf_glbl().cloud__latest_node_number.set(4);
    user_node_conf_glbl().user_settings__auto_shut_down_minutes.set(90);
  }

  // Release numbers compare numerically with missing parts as zero; a minimum that cannot be read refuses.
  void version_verdicts_data() {
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("rec");
    QTest::addColumn<QString>("app");
    // The verdict travels as an int, which QtTest can store and print without registering the enum
    // as a metatype.
    QTest::addColumn<int>("verdict");
    // Both limits are newer than the application here, and the minimum decides: the verdict is a
    // refusal, not advice.
    QTest::newRow("minimum newer") << "24.2.0"
                                   << "24.2.0"
                                   << "24.1.0" << int(Verdict::APP_TOO_OLD);
    QTest::newRow("recommended newer") << "24.1.0"
                                       << "24.1.1"
                                       << "24.1.0" << int(Verdict::UPGRADE_RECOMMENDED);
    // 24.1 is read as 24.1.0 and equals the application. An equal version fits, for the minimum
    // and for the recommendation.
    QTest::newRow("missing part is zero") << "24.1"
                                          << "24.1.0"
                                          << "24.1.0" << int(Verdict::FITS);
    // As text, "24.10.0" sorts before "24.9.0" because 1 comes before 9, and the minimum would
    // seem met. As numbers, 10 is above 9 and the application is too old.
    QTest::newRow("numeric, not text order") << "24.10.0"
                                             << ""
                                             << "24.9.0" << int(Verdict::APP_TOO_OLD);
    // The reverse case: 10 is above 9 in the second part, so the 3 at the end of the recommended
    // version no longer matters.
    QTest::newRow("older by number") << "24.9.0"
                                     << "24.9.3"
                                     << "24.10.0" << int(Verdict::FITS);
    QTest::newRow("minimum with trailing zeros") << "24.1.0.0"
                                                 << ""
                                                 << "24.1.0" << int(Verdict::FITS);
    QTest::newRow("recommended with trailing zeros") << "24.1"
                                                     << "24.1.0.0.0"
                                                     << "24.1.0" << int(Verdict::FITS);
    QTest::newRow("application with trailing zeros") << "24.1.0"
                                                     << "24.1.0"
                                                     << "24.1.0.0" << int(Verdict::FITS);
    QTest::newRow("longer minimum, newer") << "24.1.0.1"
                                           << ""
                                           << "24.1.0" << int(Verdict::APP_TOO_OLD);
    QTest::newRow("longer recommended, newer") << "24.1.0"
                                               << "24.1.0.0.1"
                                               << "24.1.0" << int(Verdict::UPGRADE_RECOMMENDED);
    // The recommended version equals the application, yet the unreadable minimum still gives its
    // own verdict.
    QTest::newRow("unparsable minimum") << "abc"
                                        << "24.1.0"
                                        << "24.1.0" << int(Verdict::UNREADABLE_MINIMUM);
    // The suffix is not cut off. Read as 24.1.0 this minimum would fit, but the whole text counts
    // as unreadable.
    QTest::newRow("minimum with a suffix") << "24.1.0-beta"
                                           << ""
                                           << "24.1.0" << int(Verdict::UNREADABLE_MINIMUM);
    // A recommendation that cannot be read is passed over, since it would lead to no more than
    // advice. The minimum is treated more strictly.
    QTest::newRow("unparsable recommended") << "24.1.0"
                                            << "soon"
                                            << "24.1.0" << int(Verdict::FITS);
    // An empty minimum means no limit, which is different from one that cannot be read.
    QTest::newRow("no limits") << ""
                               << ""
                               << "24.1.0" << int(Verdict::FITS);
  }
  void version_verdicts() {
    QFETCH(QString, min);
    QFETCH(QString, rec);
    QFETCH(QString, app);
    QFETCH(int, verdict);
    // The application version is passed in, so these rows do not depend on the version of the
    // build under test.
    QCOMPARE(int(LaunchDialogCommon::check_versions(tmpl("r/tavrix:1", min, rec), app).verdict), verdict);
  }

  // The warning in the dialog: its text, the OK button and the panel it opens; a fitting template chosen next
  // hides the warning and leaves the panel open.
  void version_warning_in_the_dialog_data() {
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("rec");
    QTest::addColumn<bool>("ok_enabled");
    QTest::addColumn<QString>("warning");
    QTest::newRow("needs 24.2.0") << "24.2.0"
                                  << "24.2.0" << false << TOO_OLD;
    // Advice alone leaves OK enabled, so the user may launch without upgrading.
    QTest::newRow("recommends 24.1.1") << "24.1.0"
                                       << "24.1.1" << true << RECOMMEND;
    QTest::newRow("24.1 against 24.1.0") << "24.1"
                                         << "24.1.0" << true << "";
    QTest::newRow("minimum with trailing zeros") << "24.1.0.0"
                                                 << "" << true << "";
    QTest::newRow("recommended with trailing zeros") << "24.1"
                                                     << "24.1.0.0" << true << "";
    // Changes a copy of the expected text. 24.2.0 occurs in it once, as the required version, and
    // becomes 24.1.0.1.
    QTest::newRow("longer minimum, newer") << "24.1.0.1"
                                           << "" << false << QString(TOO_OLD).replace("24.2.0", "24.1.0.1");
    QTest::newRow("unparsable minimum") << "abc"
                                        << "24.1.0" << false
                                        << "The minimum App version of this Cloud Worker version cannot be read: "
                                           "abc\nPlease choose another Cloud Worker version";
  }
  void version_warning_in_the_dialog() {
    QFETCH(QString, min);
    QFETCH(QString, rec);
    QFETCH(bool, ok_enabled);
    QFETCH(QString, warning);
    // The template under test has the later date and so becomes the current one on opening. The
    // older one at index 1 fits the application and serves as the change to a good choice.
    CloudLaunchDialog d(nullptr, aws_region(),
                        QList<InstanceTemplate>{tmpl("r/tavrix:new", min, rec, false, DAY2),
                                                tmpl("r/tavrix:old", "24.1.0", "24.1.0", false, DAY1)});
    QCOMPARE(d.ui.instance_template_combobox->currentText(), "tavrix:new");
    QCOMPARE(ok_button(d.ui.button_box)->isEnabled(), ok_enabled);
    // isVisibleTo() tells whether the label would be visible if the dialog were shown. The dialog
    // stays unshown here, so isVisible() would be false in each row.
    QCOMPARE(d.ui.instance_template_warning_label->isVisibleTo(&d), !warning.isEmpty());
    if (!warning.isEmpty()) QCOMPARE(d.ui.instance_template_warning_label->text(), warning);
    // The version choice is among the advanced options, so a warning opens that panel by itself.
    // Without a warning it starts closed.
    QCOMPARE(d.advanced_options_on(), !warning.isEmpty());
    QCOMPARE(d.ui.advanced_options_widget->isVisibleTo(&d), !warning.isEmpty());
    d.ui.instance_template_combobox->setCurrentIndex(1);
    QVERIFY(ok_button(d.ui.button_box)->isEnabled());
    QVERIFY(!d.ui.instance_template_warning_label->isVisibleTo(&d));
    QCOMPARE(d.advanced_options_on(), !warning.isEmpty());
  }

  // OK stores the minutes only for a checked box with digits alone; the next dialog reads them back (0 and off
  // show an unchecked box with the form's 90).
  void auto_shutdown_data() {
    // Stored values: a number of minutes as typed, or -1 for off. Text that is not purely digits
    // does not hold the dialog back: OK is accepted and the shutdown is stored as off.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("stored");
    QTest::newRow("30") << "30" << true << 30;
    // Read as a decimal number, so the leading zeros go and the next dialog shows "7".
    QTest::newRow("leading zeros") << "007" << true << 7;
    // Stored as 0 and not as -1, although the next dialog shows an unchecked box for either.
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("empty") << "" << true << -1;
    // Blanks are not trimmed: a single space turns a usable number into off.
    QTest::newRow("space before") << " 30" << true << -1;
    QTest::newRow("space after") << "30 " << true << -1;
    QTest::newRow("decimal") << "1.5" << true << -1;
    QTest::newRow("sign") << "-5" << true << -1;
    QTest::newRow("unit") << "30m" << true << -1;
    // The box decides before the text is looked at: a valid 30 is not stored when the box is
    // unchecked.
    QTest::newRow("unchecked") << "30" << false << -1;
  }
  void auto_shutdown() {
    QFETCH(QString, text);
    QFETCH(bool, checked);
    QFETCH(int, stored);
    // 45 differs from the form's 90 and from the value set in init(), so seeing it in the line
    // edit proves that the dialog read the setting.
    user_node_conf_glbl().user_settings__auto_shut_down_minutes.set(45);
    CloudLaunchDialog d(nullptr, aws_region(), QList<InstanceTemplate>{tmpl("r/tavrix:1")});
    QVERIFY(d.ui.auto_shutdown_check->isChecked());
    QCOMPARE(d.ui.auto_shutdown_line_edit->text(), "45");
    d.ui.auto_shutdown_check->setChecked(checked);
    d.ui.auto_shutdown_line_edit->setText(text);
    ok_button(d.ui.button_box)->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(user_node_conf_glbl().user_settings__auto_shut_down_minutes.get(), stored);

    // The other launch dialog reads the value back, which shows that both share one setting.
    K8sLaunchDialog next(nullptr, k8s_region(), QList<InstanceTemplate>{tmpl("r/tavrix:1")},
                         QList<CloudInstanceTypeDef>{size("small")});
    QCOMPARE(next.ui.auto_shutdown_check->isChecked(), stored > 0);
    QCOMPARE(next.ui.auto_shutdown_line_edit->text(), stored > 0 ? QString::number(stored) : QStringLiteral("90"));
  }

  // Cancel stores nothing.
  void cancel_stores_nothing() {
    CloudLaunchDialog d(nullptr, aws_region(), QList<InstanceTemplate>{tmpl("r/tavrix:1")});
    // With OK this would store -1, so finding 90 afterwards shows that Cancel wrote nothing.
    d.ui.auto_shutdown_check->setChecked(false);
    d.ui.button_box->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(user_node_conf_glbl().user_settings__auto_shut_down_minutes.get(), 90);
  }

  // The AWS dialog as a new user first sees it.
  void aws_defaults() {
    CloudLaunchDialog d(nullptr, aws_region(), QList<InstanceTemplate>{tmpl("r/tavrix:1")});
    QCOMPARE(d.windowTitle(), "Start new AWS Cloud Worker");
    QCOMPARE(d.ui.instance_family_combo->currentText(), "General Purpose");
    // One entry for each family in the list, so no family may be left out, even one with few
    // types.
    QCOMPARE(d.ui.instance_family_combo->count(), CloudInstanceFamily_to_list().size());
    QCOMPARE(d.selected_cloud_instance_type_def()->instance_type, "m5.large");
    QCOMPARE(d.ui.instance_type_combo->currentText(), "2x | m5.large");
    QCOMPARE(d.ui.disk_size_edit->text(), "20");
    // The size is optional. Comparing with 20 is also false when there is no value, so no separate
    // check is needed.
    QVERIFY(d.entered_disk_size() == 20);
    QCOMPARE(d.entered_name(), "Worker-5");
    QVERIFY(d.ui.auto_shutdown_check->isChecked());
    QCOMPARE(d.ui.auto_shutdown_line_edit->text(), "90");
    QVERIFY(!d.advanced_options_on());
    QVERIFY(!d.ui.advanced_options_widget->isVisibleTo(&d));
    QVERIFY(!d.ui.instance_type_warning_label->isVisibleTo(&d));
    // Checks all entries at once by joining them: none of the offered types may have "local" in
    // its label.
    QVERIFY(!item_texts(d.ui.instance_type_combo).join(u'|').contains(u"local"));
    QVERIFY(d.ui.instance_details_label->text().contains("<li><b>2x power m5.large</b></li>"));
    // Two presses of the toggle open and close the panel again.
    d.show();
    // The mouse events below go to a real window, so the test waits until the dialog is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The panel reacts to the press, not to the finished click, so its state is checked before the
    // release. Each press is followed by its release so that the next one counts as new.
    QTest::mousePress(d.ui.advanced_button, Qt::LeftButton);
    QVERIFY(d.advanced_options_on());
    QVERIFY(d.ui.advanced_options_widget->isVisibleTo(&d));
    QTest::mouseRelease(d.ui.advanced_button, Qt::LeftButton);
    QTest::mousePress(d.ui.advanced_button, Qt::LeftButton);
    QVERIFY(!d.advanced_options_on());
    QTest::mouseRelease(d.ui.advanced_button, Qt::LeftButton);
  }

  // A GPU type sets the GPU disk and offers GPU versions only, newest first (equal dates in the given order);
  // a CPU type puts the CPU disk back over a typed size and offers the CPU versions.
  void aws_gpu_type_and_versions() {
    // Dates and kinds are mixed on purpose, so the expected lists cannot come from the given order
    // alone. new-a and new-b share a date and must keep their order.
    const QList<InstanceTemplate> templates{
        tmpl("r/tavrix:cpu-old", {}, {}, false, DAY1), tmpl("r/tavrix-gpu:old", {}, {}, true, DAY1),
        tmpl("r/tavrix-gpu:new-a", {}, {}, true, DAY2), tmpl("r/tavrix:cpu-new", {}, {}, false, DAY2),
        tmpl("r/tavrix-gpu:new-b", {}, {}, true, DAY2)};
    CloudLaunchDialog d(nullptr, aws_region(), templates);
    // The first type, m5.large, has no GPU, so the two GPU-free templates are listed from the
    // start.
    QCOMPARE(item_texts(d.ui.instance_template_combobox), (QStringList{"tavrix:cpu-new", "tavrix:cpu-old"}));
    // Choosing a family changes the type, and the type in turn sets the disk size and refills the
    // versions. All checks below follow from this one call.
    d.ui.instance_family_combo->setCurrentIndex(d.ui.instance_family_combo->findText("GPU"));
    QVERIFY(d.selected_cloud_instance_type_def()->gpu_cores > 0);
    QCOMPARE(d.ui.disk_size_edit->text(), "100");
    QCOMPARE(item_texts(d.ui.instance_template_combobox),
             (QStringList{"tavrix-gpu:new-a", "tavrix-gpu:new-b", "tavrix-gpu:old"}));
    QCOMPARE(d.selected_instance_template()->instance_template_id, "r/tavrix-gpu:new-a");
    // A size typed by hand, differing from both defaults, shows that the change of type below
    // overwrites it.
    d.ui.disk_size_edit->setText("300");
    d.ui.instance_family_combo->setCurrentIndex(0);
    QCOMPARE(d.ui.disk_size_edit->text(), "20");
    QCOMPARE(d.selected_instance_template()->instance_template_id, "r/tavrix:cpu-new");
  }

  // The disk box takes three digits at most and no letters; an empty box gives none.
  void aws_disk_size_box() {
    CloudLaunchDialog d(nullptr, aws_region(), QList<InstanceTemplate>{});
    d.ui.disk_size_edit->clear();
    // Sent as key presses because a line edit's validator filters typing but not setText(). The
    // letters are dropped, 4, 5 and 6 are taken, and the 7 would be a fourth digit.
    QTest::keyClicks(d.ui.disk_size_edit, "4a5b67");
    QCOMPARE(d.ui.disk_size_edit->text(), "456");
    QVERIFY(d.entered_disk_size() == 456);
    d.ui.disk_size_edit->clear();
    QVERIFY(!d.entered_disk_size());
    // The dialog was opened without templates: the combo is empty, and the selection is reported
    // as missing instead of pointing at an entry.
    QCOMPARE(d.ui.instance_template_combobox->count(), 0);
    QVERIFY(!d.selected_instance_template());
  }

  // Without a type OK tells the user and the dialog stays open.
  void aws_ok_without_a_type() {
    CloudLaunchDialog d(nullptr, aws_region(), QList<InstanceTemplate>{tmpl("r/tavrix:1")});
    // Empties the list of types. The change handler is then called by hand, so the details label
    // is brought up to date whether or not the combo sent a signal.
    d._load_instance_types({});
    d._on_instance_type_changed();
    QCOMPARE(d.ui.instance_details_label->text(), "<ul><li>Cloud Worker not available</li></ul>");
    // With the box unchecked an accepted OK would store -1. The 90 at the end therefore proves
    // that a refused OK leaves the settings alone.
    d.ui.auto_shutdown_check->setChecked(false);
    ok_button(d.ui.button_box)->click();
    QCOMPARE(boxes.texts(), QStringList{"Please select a Cloud Worker type"});
    QCOMPARE(d.result(), 0);
    QCOMPARE(user_node_conf_glbl().user_settings__auto_shut_down_minutes.get(), 90);
  }

  void aws_type_texts_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("power");
    QTest::addColumn<double>("gpus");
    QTest::addColumn<double>("memory");
    QTest::addColumn<double>("ssd");
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("details");
    // A leading "~" in the network value becomes "Up to ", while plain numbers such as 25 are
    // shown as they are. Without GPUs or a local SSD those lines are left out.
    QTest::newRow("m5.large") << "m5.large" << 2.0 << 0.0 << 8.0 << 0.0 << "~10"
                              << "2x | m5.large"
                              << "<ul><li><b>2x power m5.large</b></li><li>2 Intel vCPUs</li><li>8GB Memory</li>"
                                 "<li>Up to 10Gb network bandwidth</li></ul>";
    // The GPU model is found from the type name. One GPU is written in the singular, and four in
    // the next row in the plural.
    QTest::newRow("g4dn, one GPU") << "g4dn.xlarge" << 4.0 << 1.0 << 16.0 << 0.0 << "25"
                                   << "4x | g4dn.xlarge"
                                   << "<ul><li><b>4x power g4dn.xlarge</b></li><li>2 Intel vCPUs</li><li>1 Nvidia T4 "
                                      "GPU</li><li>16GB Memory</li><li>25Gb network bandwidth</li></ul>";
    QTest::newRow("p3, four GPUs") << "p3.8xlarge" << 8.0 << 4.0 << 244.0 << 0.0 << "10"
                                   << "8x | p3.8xlarge"
                                   << "<ul><li><b>8x power p3.8xlarge</b></li><li>2 Intel vCPUs</li><li>4 Nvidia V100 "
                                      "GPUs</li><li>244GB Memory</li><li>10Gb network bandwidth</li></ul>";
    // With no model known for x1, its place stays empty and three spaces remain between the count
    // and "GPU". Rich text shows them as one.
    QTest::newRow("unknown GPU model") << "x1.large" << 2.0 << 1.0 << 8.0 << 0.0 << "10"
                                       << "2x | x1.large"
                                       << "<ul><li><b>2x power x1.large</b></li><li>2 Intel vCPUs</li><li>1   GPU</li>"
                                          "<li>8GB Memory</li><li>10Gb network bandwidth</li></ul>";
    // At power 8 the SSD is called "fast & temporary", at power 4 in the next row just
    // "temporary".
    QTest::newRow("SSD at power 8") << "i3.2xlarge" << 8.0 << 0.0 << 61.0 << 150.0 << "~10"
                                    << "8x | i3.2xlarge"
                                    << "<ul><li><b>8x power i3.2xlarge</b></li><li>2 Intel vCPUs</li><li>61GB Memory"
                                       "</li><li>150GB fast & temporary SSD storage</li><li>Up to 10Gb network "
                                       "bandwidth</li></ul>";
    // Each "~" is replaced wherever it stands, so "~10~" turns into "Up to 10Up to ". The row
    // fixes this result, and 30.5 shows that a broken memory size keeps its decimal.
    QTest::newRow("SSD at power 4") << "i3.xlarge" << 4.0 << 0.0 << 30.5 << 150.0 << "~10~"
                                    << "4x | i3.xlarge"
                                    << "<ul><li><b>4x power i3.xlarge</b></li><li>2 Intel vCPUs</li><li>30.5GB Memory"
                                       "</li><li>150GB temporary SSD storage</li><li>Up to 10Up to Gb network "
                                       "bandwidth</li></ul>";
    // Fractions are kept as 0.5, while whole values in the other rows are shown without decimals:
    // 2.0 gives "2x".
    QTest::newRow("power 0.5") << "t3.nano" << 0.5 << 0.0 << 0.5 << 0.0 << "5"
                               << "0.5x | t3.nano"
                               << "<ul><li><b>0.5x power t3.nano</b></li><li>2 Intel vCPUs</li><li>0.5GB Memory</li>"
                                  "<li>5Gb network bandwidth</li></ul>";
    // The label is left as it is, since combo entries are plain text. The details are HTML, so the
    // type and the network value must be escaped there.
    QTest::newRow("markup in the catalogue is shown as text")
        << "<i>m5</i>" << 1.0 << 0.0 << 1.0 << 0.0 << "<b>9</b>"
        << "1x | <i>m5</i>"
        << "<ul><li><b>1x power &lt;i&gt;m5&lt;/i&gt;</b></li><li>2 Intel vCPUs</li><li>1GB Memory</li>"
           "<li>&lt;b&gt;9&lt;/b&gt;Gb network bandwidth</li></ul>";
  }
  void aws_type_texts() {
    QFETCH(QString, type);
    QFETCH(double, power);
    QFETCH(double, gpus);
    QFETCH(double, memory);
    QFETCH(double, ssd);
    QFETCH(QString, network);
    QFETCH(QString, label);
    QFETCH(QString, details);
    CloudInstanceTypeDef t = size(type, gpus, false, memory);
    t.power = power;
    t.local_ssd = ssd;
    t.network = network;
    t.cloud = QStringLiteral("AWS");
    QCOMPARE(aws_type_text(t, false), label);
    QCOMPARE(aws_type_text(t, true), details);
  }

  // Templates by order, highest first, equal orders as given, none last; a template needing a newer
  // application is left out.
  void k8s_template_order() {
    K8sLaunchDialog d(
        nullptr, k8s_region(),
        QList<InstanceTemplate>{
            tmpl("r/tavrix:a", {}, {}, false, DAY1, 5), tmpl("r/tavrix:b", {}, {}, false, DAY1, std::nullopt),
            tmpl("r/tavrix:c", {}, {}, false, DAY1, 9), tmpl("r/tavrix:d", {}, {}, false, DAY1, 5),
            tmpl("r/tavrix:e", "24.2.0", {}, false, DAY1, 10), tmpl("r/tavrix:f", "24.1.0.0", {}, false, DAY1, 1),
            tmpl("r/tavrix:g", "24.1.0.1", {}, false, DAY1, 1)},
        QList<CloudInstanceTypeDef>{size("small")});
    QCOMPARE(d.windowTitle(), "Start new Cloud Worker");
    // The display text is made from the image tag, so the tag c is shown as "Core vc".
    QCOMPARE(item_texts(d.ui.instance_template_combobox),
             (QStringList{"Core vc", "Core va", "Core vd", "Core vf", "Core vb"}));
  }

  // The extension is read from the image name alone, so the registry host and path do not matter; the display
  // text, the feature summary and the automatic name follow it.
  void k8s_extensions_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("extension");  // "(none)" when there is none
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("summary");  // "" when the feature labels are hidden
    QTest::addColumn<QString>("name");
    QTest::newRow("core image") << "registry.sim.local/tavrix/tavrix:24.1.0"
                                << ""
                                << "(none)"
                                << "Core v24.1.0"
                                << ""
                                << "Worker-5";
    // geo-db has a display name of its own, used both in the combo text and in the summary. The
    // worker name uses the raw extension.
    QTest::newRow("known extension") << "registry.sim.local/tavrix/tavrix-geo-db:24.1.0"
                                     << ""
                                     << "geo-db"
                                     << "Core + Geo DB v24.1.0"
                                     << "Geo DB connectivity"
                                     << "Worker-geo-db-5";
    // The host has a colon of its own, so the tag has to be taken from the image name and not from
    // the first colon of the id.
    QTest::newRow("registry port") << "localhost:5000/tavrix/tavrix-geo-db:24.1.0"
                                   << ""
                                   << "geo-db"
                                   << "Core + Geo DB v24.1.0"
                                   << "Geo DB connectivity"
                                   << "Worker-geo-db-5";
    QTest::newRow("dash in the registry host") << "my-registry.io/tavrix/tavrix:24.1.0"
                                               << ""
                                               << "(none)"
                                               << "Core v24.1.0"
                                               << ""
                                               << "Worker-5";
    // The dash in team-a must not start an extension. xyz has no name of its own, so the combo
    // shows it as "Xyz" and the summary in capitals.
    QTest::newRow("dash in the registry path") << "registry.io/team-a/tavrix-xyz:2.0"
                                               << ""
                                               << "xyz"
                                               << "Core + Xyz v2.0"
                                               << "XYZ"
                                               << "Worker-xyz-5";
    // A startup script adds a second line to the summary of the extension. Without an extension,
    // as in the row "script only", it has a sentence of its own.
    QTest::newRow("failed lookup, with script") << "r/tavrix-abc:24.1.0"
                                                << "echo hi"
                                                << "abc"
                                                << "Core + Abc v24.1.0"
                                                << "ABC<br/> with startup script"
                                                << "Worker-abc-5";
    // The dash is there, but nothing follows it. The combo text keeps "Core + " with an empty
    // name, while the summary and the worker name behave as if there were no extension.
    QTest::newRow("empty extension") << "r/tavrix-:24.1.0"
                                     << ""
                                     << ""
                                     << "Core +  v24.1.0"
                                     << ""
                                     << "Worker-5";
    QTest::newRow("script only") << "r/tavrix:24.1.0"
                                 << "echo hi"
                                 << "(none)"
                                 << "Core v24.1.0"
                                 << "Has startup script"
                                 << "Worker-5";
    // An image not named tavrix is shown with its whole id, registry and path included.
    QTest::newRow("not a tavrix image") << "registry.io/tavrix/worker:1.0"
                                        << ""
                                        << "(none)"
                                        << "registry.io/tavrix/worker:1.0"
                                        << ""
                                        << "Worker-5";
    // The summary is rich text, so the extension is put in capitals and then escaped. The combo
    // text and the worker name are plain text and keep the characters.
    QTest::newRow("markup in an extension") << "r/tavrix-<b>x:1.0"
                                            << ""
                                            << "<b>x"
                                            << "Core + <b>x v1.0"
                                            << "&lt;B&gt;X"
                                            << "Worker-<b>x-5";
  }
  void k8s_extensions() {
    QFETCH(QString, id);
    QFETCH(QString, script);
    QFETCH(QString, extension);
    QFETCH(QString, display);
    QFETCH(QString, summary);
    QFETCH(QString, name);
    const InstanceTemplate t = tmpl(id, {}, {}, false, DAY1, {}, script);
    const auto ext = extension_of(t);
    // "(none)" stands for a missing value, so a missing extension and an empty one fail
    // differently in this comparison.
    QCOMPARE(ext.value_or("(none)"), extension);
    K8sLaunchDialog d(nullptr, k8s_region(), QList<InstanceTemplate>{t}, QList<CloudInstanceTypeDef>{size("small")});
    QCOMPARE(d.ui.instance_template_combobox->itemText(0), display);
    // False for a missing extension and for an empty one, unlike the optional value, which tells
    // them apart.
    QCOMPARE(d.has_extension(), ext && !ext->isEmpty());
    QCOMPARE(d.ui.feature_summary_label->isVisibleTo(&d), !summary.isEmpty());
    QCOMPARE(d.ui.feature_title_label->isVisibleTo(&d), !summary.isEmpty());
    QCOMPARE(d.ui.feature_summary_label->text(), summary);
    QCOMPARE(d.entered_name(), name);
    // An empty script edit is reported as no value, not as an empty script.
    QCOMPARE(d.startup_script().value_or("(none)"), script.isEmpty() ? QStringLiteral("(none)") : script);
  }

  void k8s_extension_friendly_names() {
    QCOMPARE(friendly_extension("geo-db"), "Geo DB connectivity");
    QCOMPARE(friendly_extension("abc"), "ABC");
    // An unknown extension is trimmed, its dash becomes a space, and the letters are put in
    // capitals: " my-ext " gives "MY EXT".
    QCOMPARE(friendly_extension(" my-ext "), "MY EXT");
  }

  // A requested extension picks the first template carrying exactly it (case counts) and renames the worker; the
  // subtitle shows highlighted; without one the label is hidden.
  void k8s_requested_extension_data() {
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("name");
    // Without a request the template with the highest order is current, here the plain image with
    // order 3.
    QTest::newRow("none") << ""
                          << ""
                          << "r/tavrix:1"
                          << "Worker-5";
    // Two templates carry abc, with orders 2 and 1. The first in the sorted list wins, whichever
    // registry it comes from.
    QTest::newRow("abc with a subtitle") << "abc"
                                         << "Needs ABC"
                                         << "other-host/x/tavrix-abc:1"
                                         << "Worker-abc-5";
    // No template carries ABC in capitals, so the request has no effect and the first template
    // stays current.
    QTest::newRow("case counts") << "ABC"
                                 << ""
                                 << "r/tavrix:1"
                                 << "Worker-5";
  }
  void k8s_requested_extension() {
    QFETCH(QString, requested);
    QFETCH(QString, subtitle);
    QFETCH(QString, chosen);
    QFETCH(QString, name);
    K8sLaunchDialog d(nullptr, k8s_region(),
                      QList<InstanceTemplate>{tmpl("r/tavrix:1", {}, {}, false, DAY1, 3),
                                              tmpl("other-host/x/tavrix-abc:1", {}, {}, false, DAY1, 2),
                                              tmpl("r/tavrix-abc:1", {}, {}, false, DAY1, 1)},
                      QList<CloudInstanceTypeDef>{size("small")}, subtitle, true, requested);
    QCOMPARE(d.selected_instance_template()->instance_template_id, chosen);
    QCOMPARE(d.entered_name(), name);
    QCOMPARE(d.ui.subtitle_label->isVisibleTo(&d), !subtitle.isEmpty());
    if (!subtitle.isEmpty()) {
      QCOMPARE(d.ui.subtitle_label->text(), subtitle);
      QVERIFY(d.ui.subtitle_label->styleSheet().contains("font-weight: bold"));
    }
  }

  // Sizes: the last default is current, "Larger capacity" closes OK, a GPU size opens the panel on the first GPU
  // template; OK without a size is refused.
  void k8s_sizes() {
    // small and medium are both marked as default, and medium comes later, so it is the current
    // size. Its 7.5 GB also checks a memory size with decimals.
    K8sLaunchDialog d(
        nullptr, k8s_region(),
        QList<InstanceTemplate>{tmpl("r/tavrix:1", {}, {}, false, DAY1, 2),
                                tmpl("r/tavrix-gpu:1", {}, {}, true, DAY1, 1)},
        QList<CloudInstanceTypeDef>{size("small", 0, true), size("medium", 0, true, 7.5), size("gpu-small", 2)});
    // The entry for larger capacity is added after the given sizes, which puts it at index 3 here.
    QCOMPARE(item_texts(d.ui.instance_type_combo),
             (QStringList{"small", "medium", "gpu-small", K8sLaunchDialog::USE_LARGER_CAPACITY}));
    QCOMPARE(d.selected_instance_type()->instance_type, "medium");
    QCOMPARE(d.ui.instance_details_label->text(), "&bull; 2 CPUs<br/>&bull; 7.5GB Memory<br/>&bull; No GPUs");
    QVERIFY(ok_button(d.ui.button_box)->isEnabled());
    QVERIFY(!d.advanced_options_on());
    // This entry is not a size that can be launched, so OK is disabled and the details point to
    // alternatives instead.
    d.ui.instance_type_combo->setCurrentIndex(3);
    QVERIFY(!ok_button(d.ui.button_box)->isEnabled());
    QVERIFY(d.ui.instance_details_label->text().contains("check alternatives"));
    // Going from the larger capacity entry to a real size must enable OK again. The GPU template
    // is selected although its order is lower than that of the plain one.
    d.ui.instance_type_combo->setCurrentIndex(2);
    QVERIFY(ok_button(d.ui.button_box)->isEnabled());
    QVERIFY(d.advanced_options_on());
    QCOMPARE(d.selected_instance_template()->instance_template_id, "r/tavrix-gpu:1");
    // The image is named tavrix-gpu, so gpu is read as its extension and enters the automatic
    // name.
    QCOMPARE(d.entered_name(), "Worker-gpu-5");
    QVERIFY(d.ui.instance_details_label->text().endsWith("2 GPUs"));
    // A size without GPUs leaves the GPU template.
    d.ui.instance_type_combo->setCurrentIndex(0);
    QCOMPARE(d.selected_instance_template()->instance_template_id, "r/tavrix-gpu:1");

    // Without sizes, the larger capacity entry is all that the combo offers, and it is current
    // from the start.
    K8sLaunchDialog empty(nullptr, k8s_region(), QList<InstanceTemplate>{tmpl("r/tavrix:1")},
                          QList<CloudInstanceTypeDef>{});
    QCOMPARE(item_texts(empty.ui.instance_type_combo), QStringList{K8sLaunchDialog::USE_LARGER_CAPACITY});
    // Enabled by hand because click() does nothing on a disabled button. This reaches the check
    // behind the button, which must refuse on its own.
    ok_button(empty.ui.button_box)->setEnabled(true);
    ok_button(empty.ui.button_box)->click();
    QCOMPARE(boxes.texts(), QStringList{"Please select cloud worker type"});
    QCOMPARE(empty.result(), 0);
  }

  // A template whose minimum cannot be read stays listed but cannot be launched, also after a size change.
  void k8s_unreadable_minimum_keeps_ok_closed() {
    // "next" cannot be read as a version. A readable minimum that is too new drops the template
    // from the list, as k8s_template_order shows, but this one stays and carries a warning.
    K8sLaunchDialog d(nullptr, k8s_region(), QList<InstanceTemplate>{tmpl("r/tavrix:1", "next")},
                      QList<CloudInstanceTypeDef>{size("small"), size("large")});
    QCOMPARE(d.ui.instance_template_combobox->count(), 1);
    QVERIFY(!ok_button(d.ui.button_box)->isEnabled());
    QVERIFY(d.ui.instance_template_warning_label->isVisibleTo(&d));
    // A change of size works out the OK button again, as k8s_sizes shows. It must take the
    // template's warning into account and not enable OK just because the size is valid.
    d.ui.instance_type_combo->setCurrentIndex(1);
    QVERIFY(!ok_button(d.ui.button_box)->isEnabled());
  }

  // Choosing another template replaces a typed name and an edited script.
  void k8s_template_change_renews_name_and_script() {
    // The orders 2 and 1 put the plain image first, so index 1 is the abc template with the script
    // "two".
    K8sLaunchDialog d(nullptr, k8s_region(),
                      QList<InstanceTemplate>{tmpl("r/tavrix:1", {}, {}, false, DAY1, 2, "one"),
                                              tmpl("r/tavrix-abc:1", {}, {}, false, DAY1, 1, "two")},
                      QList<CloudInstanceTypeDef>{size("small")});
    // Both edits are made before the change of template, so the checks after it show that neither
    // survives.
    d.ui.name_edit->setText("mine");
    d.ui.startup_script_edit->setPlainText("edited");
    d.ui.instance_template_combobox->setCurrentIndex(1);
    QCOMPARE(d.entered_name(), "Worker-abc-5");
    QCOMPARE(d.startup_script().value_or(QString()), "two");
    // The script is handed back as typed, without trimming. Three spaces therefore count as a
    // script, while an empty edit counts as none.
    d.ui.startup_script_edit->setPlainText("   ");
    QCOMPARE(d.startup_script().value_or(QString()), "   ");
  }
};

// Supplies main() with an application object, which the widgets need before they are built, and
// runs the slots of the test class.
QTEST_MAIN(TestLaunchDialogs)
#include "tst_launch_dialogs.moc"
