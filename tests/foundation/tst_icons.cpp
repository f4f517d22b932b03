/*
 * Draws IconManager's icons and compares the pixels with the bundled image each should come from.
 * The catalogue macros are expanded into lists of names, paths and readers, and the data slots
 * turn these into rows that hold an index and a theme. A themed test sets is_dark_mode, calls
 * reset_icons() and then reads the icon, in that order, because the flag takes effect at a reset.
 * Content is judged by pixels and identity by cacheKey(), while the lookups by connection kind and
 * region are also checked against the text they add to the core log.
 */
#include <QImageReader>
#include <QtTest>
#include <functional>
#include <stdexcept>

#include "foundation/icon_manager.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_def/local_container_region.h"
#include "tavrixcore/cloud_def/local_region.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/tvx_conn.h"

// The icon catalogue: eager and named icons in both themes, caching across resets, and the lookups by
// connection kind and by region.

namespace {

// The image an icon draws at the natural size of the image at path.
QImage drawn(const QIcon& icon, const QString& path) {
  // The reader takes the size from the image file itself, so the icon is asked for exactly that
  // many pixels. Both helpers convert to ARGB32 because QImage counts images of different formats
  // as unequal.
  const QSize size = QImageReader(path).size();
  return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The expected side also goes through QIcon and pixmap(), not straight into a QImage, so whatever
// that path does to the pixels happens to both sides of a comparison.
QImage image_of(const QString& path) {
  const QSize size = QImageReader(path).size();
  return QIcon(path).pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// read takes the manager as an argument, so one list works with any instance. For a named icon it
// calls the accessor, which may build the icon.
struct NamedIcon {
  QString name;
  QString light;
  QString dark;  // empty for an icon with one image
  std::function<QIcon(IconManager&)> read;
};

QList<NamedIcon> named_icons() {
  QList<NamedIcon> list;
// The macro argument name is used twice: as text for the row title and as the member function to
// call. QString::fromUtf8 turns a null or empty dark path into an empty string, which the tests
// take as "one image for both themes".
#define TAVRIX_TEST_NAMED(name, light, dark) \
  list.append({#name, light, QString::fromUtf8(dark), [](IconManager& m) { return m.name(); }});
  TAVRIX_NAMED_ICONS(TAVRIX_TEST_NAMED)
#undef TAVRIX_TEST_NAMED
  return list;
}

// Unlike NamedIcon, read here copies a data member, so reading never builds anything and gives a
// null icon before the first reset.
struct EagerIcon {
  QString name;
  QString light;
  QString dark;
  std::function<QIcon(IconManager&)> read;
};

QList<EagerIcon> eager_icons() {
  QList<EagerIcon> list;
// The build argument has to be accepted to match the catalogue macro's shape but is not used in
// this expansion.
#define TAVRIX_TEST_EAGER(name, build, light, dark) \
  list.append({#name, light, QString::fromUtf8(dark), [](IconManager& m) { return m.name; }});
  TAVRIX_EAGER_ICONS(TAVRIX_TEST_EAGER)
#undef TAVRIX_TEST_EAGER
  return list;
}

// The core log's text so far.
QString log_text() {
  // Gives an empty string when the log cannot be opened. Callers take one reading before the
  // action and compare it with a later one, so text from earlier tests does not matter.
  QFile f(tavrixcore::log_manager_glbl().log_path());
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

// Qt Test pairs each slot with the one of the same name plus _data: the data slot fills the rows,
// then the test slot runs once for each row.
class TestIcons : public QObject {
  Q_OBJECT
 private slots:
  void new_catalogue_has_built_nothing();
  void eager_icons_follow_theme_data();
  void eager_icons_follow_theme();
  void named_icons_in_both_themes_data();
  void named_icons_in_both_themes();
  void named_icons_are_cached_until_reset();
  void built_icon_keeps_theme_until_reset();
  void shared_images_give_separate_icons();
  void conn_kind_icons_resolve_data();
  void conn_kind_icons_resolve();
  void failed_conn_lookup_warns_once();
  void region_icons_data();
  void region_icons();
  void global_catalogue_is_one_instance();
};

void TestIcons::new_catalogue_has_built_nothing() {
  IconManager m;
  // A new manager starts in dark mode, but its eager icons stay null until reset_icons() is
  // called.
  QVERIFY(m.is_dark_mode);
  for (const EagerIcon& e : eager_icons()) QVERIFY2(e.read(m).isNull(), qPrintable(e.name));
}

void TestIcons::eager_icons_follow_theme_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<bool>("dark");
  const auto list = eager_icons();
  // The fixed count makes a change to the catalogue show up here, so adding or removing an eager
  // icon means changing this number. 18 icons in two themes give 36 rows.
  QCOMPARE(list.size(), 18);
  for (int i = 0; i < list.size(); ++i)
    for (bool dark : {true, false})
      QTest::addRow("%s %s", qPrintable(list[i].name), dark ? "dark" : "light") << i << dark;
}

void TestIcons::eager_icons_follow_theme() {
  QFETCH(int, index);
  QFETCH(bool, dark);
  // The list is rebuilt for each row, so the index from the data slot is valid only because the
  // macro expands in the same order each time.
  const EagerIcon e = eager_icons()[index];
  IconManager m;
  m.is_dark_mode = dark;
  m.reset_icons();
  // An icon without a dark image is expected to draw its light one in dark mode too.
  const QString path = (dark && !e.dark.isEmpty()) ? e.dark : e.light;
  const QIcon icon = e.read(m);
  QVERIFY(!icon.isNull());
  QCOMPARE(drawn(icon, path), image_of(path));
  if (!e.dark.isEmpty()) {
    const QString other = dark ? e.light : e.dark;
    // Drawn at the other image's size, the icon must not match that image. This shows the theme
    // was really applied, which the first comparison could not do if both files were alike.
    QVERIFY2(drawn(icon, other) != image_of(other), "dark and light images must differ");
  }
}

void TestIcons::named_icons_in_both_themes_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<bool>("dark");
  const auto list = named_icons();
  // 102 named icons in two themes give 204 rows. This count and the themed count below must be
  // kept in step with the catalogue.
  QCOMPARE(list.size(), 102);
  int themed = 0;
  for (int i = 0; i < list.size(); ++i) {
    themed += list[i].dark.isEmpty() ? 0 : 1;
    for (bool dark : {true, false})
      QTest::addRow("%s %s", qPrintable(list[i].name), dark ? "dark" : "light") << i << dark;
  }
  QCOMPARE(themed, 9);
}

void TestIcons::named_icons_in_both_themes() {
  QFETCH(int, index);
  QFETCH(bool, dark);
  const NamedIcon n = named_icons()[index];
  IconManager m;
  m.is_dark_mode = dark;
  m.reset_icons();
  const QString path = (dark && !n.dark.isEmpty()) ? n.dark : n.light;
  // This is the first read since the reset, so the icon is built here, in the theme set above.
  const QIcon icon = n.read(m);
  QVERIFY(!icon.isNull());
  QVERIFY(!icon.pixmap(16, 16).isNull());
  QCOMPARE(drawn(icon, path), image_of(path));
  if (!n.dark.isEmpty()) {
    // Compares the two bundled files with each other, not with the icon. Were they the same, the
    // comparison above would pass whichever theme had been used.
    QVERIFY2(image_of(n.dark) != image_of(n.light), "dark and light images must differ");
  }
}

void TestIcons::named_icons_are_cached_until_reset() {
  IconManager m;
  m.reset_icons();
  const QIcon first = m.sort_column_icon();
  // Copies of a QIcon share its cacheKey(), so equal keys mean the second call returned the stored
  // icon and did not build another.
  QCOMPARE(m.sort_column_icon().cacheKey(), first.cacheKey());
  m.reset_icons();
  const QIcon rebuilt = m.sort_column_icon();
  QVERIFY(rebuilt.cacheKey() != first.cacheKey());
  // The rebuilt icon is a new object with the same pixels, as the theme did not change between the
  // resets.
  QCOMPARE(drawn(rebuilt, ":/rc/img/toolbar/sort.png"), drawn(first, ":/rc/img/toolbar/sort.png"));

  // Eager icons are replaced by each reset, unthemed ones with the same image.
  const qint64 open_key = m.open_icon.cacheKey();
  m.reset_icons();
  QVERIFY(m.open_icon.cacheKey() != open_key);
  QCOMPARE(drawn(m.open_icon, ":/rc/img/toolbar/open.png"), image_of(":/rc/img/toolbar/open.png"));
}

void TestIcons::built_icon_keeps_theme_until_reset() {
  IconManager m;
  m.is_dark_mode = true;
  m.reset_icons();
  const QIcon dark_math = m.formula_math_icon();
  // In dark mode this icon comes from calculator_light.png, and in light mode from calculator.png,
  // so here the suffix does not name the theme as _dark does for the abc images.
  QCOMPARE(drawn(dark_math, ":/rc/img/formula/calculator_light.png"),
           image_of(":/rc/img/formula/calculator_light.png"));
  QCOMPARE(drawn(m.txt_icon, ":/rc/img/mini/abc_dark.png"), image_of(":/rc/img/mini/abc_dark.png"));

  // The flag alone changes nothing already built.
  m.is_dark_mode = false;
  // The accessor still returns the stored dark icon although the flag now says light.
  QCOMPARE(m.formula_math_icon().cacheKey(), dark_math.cacheKey());
  QCOMPARE(drawn(m.txt_icon, ":/rc/img/mini/abc_dark.png"), image_of(":/rc/img/mini/abc_dark.png"));

  // A reset switches both kinds; an icon handed out earlier keeps its old images.
  m.reset_icons();
  QCOMPARE(drawn(m.formula_math_icon(), ":/rc/img/formula/calculator.png"),
           image_of(":/rc/img/formula/calculator.png"));
  QCOMPARE(drawn(m.txt_icon, ":/rc/img/mini/abc.png"), image_of(":/rc/img/mini/abc.png"));
  // mini_check_icon is read here for the first time in this test, in light mode. The last lines
  // read it again after a switch to dark and another reset, when it must come from check_dark.png.
  QCOMPARE(drawn(m.mini_check_icon(), ":/rc/img/mini/check.png"), image_of(":/rc/img/mini/check.png"));
  QCOMPARE(drawn(dark_math, ":/rc/img/formula/calculator_light.png"),
           image_of(":/rc/img/formula/calculator_light.png"));

  // A named icon never read before the switch is built in the new theme on its first read.
  m.is_dark_mode = true;
  m.reset_icons();
  QCOMPARE(drawn(m.mini_check_icon(), ":/rc/img/mini/check_dark.png"), image_of(":/rc/img/mini/check_dark.png"));
}

void TestIcons::shared_images_give_separate_icons() {
  IconManager m;
  m.reset_icons();
  // Both icons draw activity_log.png yet have different keys, so icons are stored by name and not
  // by image path.
  QVERIFY(m.activity_log_icon().cacheKey() != m.node_log_icon().cacheKey());
  QCOMPARE(drawn(m.activity_log_icon(), ":/rc/img/toolbar/activity_log.png"),
           drawn(m.node_log_icon(), ":/rc/img/toolbar/activity_log.png"));
  QVERIFY(m.start_icon().cacheKey() != m.test_icon().cacheKey());
  QVERIFY(m.code_icon().cacheKey() != m.python_mini_icon().cacheKey());
}

void TestIcons::conn_kind_icons_resolve_data() {
  QTest::addColumn<int>("kind");
  QCOMPARE(tavrixcore::all_tvx_conns().size(), 24);
  // The kind travels through the row as an int and is cast back in the test slot.
  for (tavrixcore::TVXConn k : tavrixcore::all_tvx_conns())
    QTest::newRow(qPrintable(tavrixcore::to_string(k))) << int(k);
}

void TestIcons::conn_kind_icons_resolve() {
  QFETCH(int, kind);
  const auto k = tavrixcore::TVXConn(kind);
  IconManager m;
  // No reset_icons() is needed before this lookup, as it does not use the stored icons. A lookup
  // that succeeds must leave the log as it was.
  const QString before = log_text();
  const QString path = ":/rc/img/conn_types/" + tavrixcore::lower_name(k) + ".png";
  QVERIFY(QFile::exists(path));
  const auto icon = m.get_icon_by_conn_type(k);
  QVERIFY(icon.has_value());
  QVERIFY(!icon->isNull());
  QCOMPARE(drawn(*icon, path), image_of(path));
  // No caching: each lookup builds a new icon.
  QVERIFY(m.get_icon_by_conn_type(k)->cacheKey() != icon->cacheKey());
  QCOMPARE(log_text(), before);
}

void TestIcons::failed_conn_lookup_warns_once() {
  IconManager m;
  const QString before = log_text();
  const auto icon = m.get_icon_by_conn_type(tavrixcore::TVXConn(99));
  QVERIFY(!icon.has_value());
  // Cutting off the earlier text leaves only what this lookup wrote, so the count of one is not
  // disturbed by older warnings.
  const QString added = log_text().mid(before.size());
  QCOMPARE(added.count("Icon not found"), 1);
  QVERIFY(added.contains(QRegularExpression(" WARNING \\[\\d+\\] Icon not found for conn_type : 99\n")));
}

// Only the k8s rows change image with large; the aws rows expect the same file for both values.
void TestIcons::region_icons_data() {
  QTest::addColumn<QString>("region");
  QTest::addColumn<bool>("large");
  QTest::addColumn<QString>("path");  // empty: no icon
  QTest::newRow("k8s") << "k8s" << false << ":/rc/img/tavrix_app_win.png";
  QTest::newRow("k8s large") << "k8s" << true << ":/rc/img/tavrix_50_50.png";
  QTest::newRow("aws") << "aws" << false << ":/rc/img/other/aws.png";
  QTest::newRow("aws large") << "aws" << true << ":/rc/img/other/aws.png";
  QTest::newRow("derived from aws") << "aws derived" << false << ":/rc/img/other/aws.png";
  QTest::newRow("local container") << "local container" << false << ":/rc/img/other/docker.png";
  QTest::newRow("local") << "local" << true << ":/rc/img/explorer_types/laptop.png";
  QTest::newRow("other class") << "other" << false << QString();
  QTest::newRow("no region") << "none" << false << QString();
}

namespace {
// Derives straight from CloudRegion, so it matches none of the region classes that have an icon.
class OtherRegion : public tavrixcore::CloudRegion {
 public:
  OtherRegion() : CloudRegion("elsewhere", "Elsewhere", "other") {}
  QString hash_key() const override { return "other"; }
};

// Shows that a subclass of AWSRegion still gets the aws icon, so the lookup must not insist on the
// exact class.
class DerivedAwsRegion : public tavrixcore::AWSRegion {
 public:
  DerivedAwsRegion() : AWSRegion("eu-west-1", "Europe (Ireland)") {}
};

std::shared_ptr<const tavrixcore::CloudRegion> make_region(const QString& kind) {
  using namespace tavrixcore;
  if (kind == "k8s")
    return std::make_shared<K8sRegion>(std::make_shared<K8sConfig>("https://k8s.example.test", "ann@example.test"));
  if (kind == "aws") return std::make_shared<AWSRegion>("us-east-1", "US East (N. Virginia)");
  if (kind == "aws derived") return std::make_shared<DerivedAwsRegion>();
  if (kind == "local container") return std::make_shared<LocalContainerRegion>();
  if (kind == "local") return std::make_shared<LocalRegion>();
  if (kind == "other") return std::make_shared<OtherRegion>();
  // A name not listed above gives a null region, which is how the "none" row tests a lookup
  // without one.
  return nullptr;
}
}  // namespace

void TestIcons::region_icons() {
  QFETCH(QString, region);
  QFETCH(bool, large);
  QFETCH(QString, path);
  IconManager m;
  const QString before = log_text();
  const auto r = make_region(region);
  const auto icon = m.get_icon_by_region(r, large);
  // Nothing may be logged even when no icon is found, unlike the lookup by connection kind, which
  // warns.
  QCOMPARE(log_text(), before);
  if (path.isEmpty()) {
    QVERIFY(!icon.has_value());
    return;
  }
  QVERIFY(icon.has_value());
  QCOMPARE(drawn(*icon, path), image_of(path));
  QVERIFY(m.get_icon_by_region(r, large)->cacheKey() != icon->cacheKey());
}

void TestIcons::global_catalogue_is_one_instance() {
  QCOMPARE(&icons_glbl(), &icons_glbl());
  // This changes state shared by the whole process. The test ends in dark mode, the mode a new
  // IconManager starts in.
  icons_glbl().is_dark_mode = false;
  icons_glbl().reset_icons();
  QCOMPARE(drawn(icons_glbl().table_mini_icon(), ":/rc/img/mini/table_black.png"),
           image_of(":/rc/img/mini/table_black.png"));
  icons_glbl().is_dark_mode = true;
  icons_glbl().reset_icons();
  QCOMPARE(drawn(icons_glbl().table_mini_icon(), ":/rc/img/mini/table_white.png"),
           image_of(":/rc/img/mini/table_white.png"));
}

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
