/*
 * Checks how ContainerHelper validates pull commands, picks image tags from its catalogue file and
 * reports on the container engine. The tests share the one file at
 * ContainerHelper::catalogue_path(), so a test that depends on its content writes, spoils or
 * removes it first. Engine states are played by a shell script named docker, in a folder that
 * takes the place of PATH while a data row runs.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

#include "tavrixcore/containers/container_helper.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;

namespace {

// Replaces the whole catalogue, not single entries. The file is closed when f goes out of scope,
// so the text is on disk before the caller asks the helper to read it.
void write_catalogue(const QJsonObject& o) {
  const QString path = ContainerHelper::catalogue_path();
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(QJsonDocument(o).toJson());
}

QJsonObject version(const char* v, const char* min_app) {
  return QJsonObject{{"version", v}, {"min_app_version", min_app}};
}

// A stand-in "docker" in its own folder (shell built-ins only: PATH holds nothing else): "info" exits with
// info_rc; "images" prints images_out and exits with images_rc.
QString fake_engine(int info_rc, int images_rc, const QString& images_out) {
  const QString dir = QDir(qEnvironmentVariable("TAVRIX_HOME")).filePath(QStringLiteral("fake-engine"));
  // Clears the script of the previous data row, so its exit codes cannot leak into this one.
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  QFile f(dir + QStringLiteral("/docker"));
  if (!f.open(QIODevice::WriteOnly)) return {};
  // The arguments fill %1, %2 and %3 in that order. The listing sits between single quotes, which
  // keep its tabs and line ends but mean that images_out must not contain a single quote itself. A
  // verb other than info or images ends with exit code 3.
  f.write(QStringLiteral("#!/bin/sh\n"
                         "case \"$1\" in\n"
                         "  info) exit %1 ;;\n"
                         "  images) printf '%s' '%3'; echo 'engine refused' >&2; exit %2 ;;\n"
                         "esac\n"
                         "exit 3\n")
              .arg(info_rc)
              .arg(images_rc)
              .arg(images_out)
              .toUtf8());
  // Closing flushes the script; Linux also refuses to execute a file that is still open for
  // writing.
  f.close();
  // Without the execute bit a search through PATH would pass the script over.
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return dir;
}

}  // namespace

class TestContainerHelper : public QObject {
  Q_OBJECT
 private slots:
  void pull_command_checks_data();
  void pull_command_checks();
  void image_tags_from_catalogue_data();
  void image_tags_from_catalogue();
  void unreadable_catalogue_throws();
  void trailing_zeros_do_not_make_a_version_newer();
  void default_catalogue_written_on_first_use();
  void engine_status_is_honest();
  void image_versions_by_engine_state_data();
  void image_versions_by_engine_state();
};

void TestContainerHelper::pull_command_checks_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<QString>("image");  // "" = refused
  QTest::newRow("docker") << "docker pull tavrix/tavrix:24.1.0"
                          << "tavrix/tavrix:24.1.0";
  // The first colon belongs to the registry port and the last one to the tag; the image must come
  // back with both.
  QTest::newRow("podman with registry port") << "podman pull registry.sim.local:5000/tavrix/tavrix:24.2.0"
                                             << "registry.sim.local:5000/tavrix/tavrix:24.2.0";
  QTest::newRow("no tag") << "docker pull tavrix/tavrix"
                          << "";
  // The part before the semicolon would pass on its own, so the command has to be refused as a
  // whole and not cut short.
  QTest::newRow("shell injection") << "docker pull tavrix/tavrix:1; rm -rf ~"
                                   << "";
  QTest::newRow("command substitution") << "docker pull tavrix/tavrix:$(id)"
                                        << "";
  QTest::newRow("other program") << "curl pull tavrix/tavrix:1"
                                 << "";
  QTest::newRow("other verb") << "docker run tavrix/tavrix:1"
                              << "";
  QTest::newRow("option smuggled") << "docker pull --all-tags tavrix/tavrix:1"
                                   << "";
  // An image tag may have at most 128 characters; this one is one longer.
  QTest::newRow("tag too long") << QStringLiteral("docker pull a/b:") + QString(129, 'x') << "";
}

void TestContainerHelper::pull_command_checks() {
  QFETCH(QString, command);
  QFETCH(QString, image);
  if (image.isEmpty()) {
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, ContainerHelper::parse_pull_command(command));
    // The call that would run the command has to refuse it with the same error as the parser.
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, ContainerHelper().pull_image(command));
  } else {
    QCOMPARE(ContainerHelper::parse_pull_command(command).second, image);
  }
}

// The rows share the catalogue written by the test. For 24.1.0 the images 24.1.0 and 24.1.3 are
// allowed, so 24.1.3 suits, while 24.10.0 is the highest one that needs a newer application.
void TestContainerHelper::image_tags_from_catalogue_data() {
  QTest::addColumn<QString>("app_version");
  QTest::addColumn<QString>("suitable");
  QTest::addColumn<QString>("newer");  // "" = none
  QTest::newRow("older app") << "24.1.0"
                             << "24.1.3"
                             << "24.10.0";
  // 24.2.5 meets the minimum of 24.2.0, which both 24.2.0 and 24.9.0 ask for; the higher image
  // wins.
  QTest::newRow("middle app") << "24.2.5"
                              << "24.9.0"
                              << "24.10.0";
  // Compared as text, 24.10.0 would rank below 24.9.0 and 24.2.0. By number it is the highest, so
  // nothing newer is left.
  QTest::newRow("numeric not text order") << "24.10.0"
                                          << "24.10.0"
                                          << "";
}

void TestContainerHelper::image_tags_from_catalogue() {
  QFETCH(QString, app_version);
  QFETCH(QString, suitable);
  QFETCH(QString, newer);
  // 24.10.0 stands before 24.9.0 on purpose of order: a choice of simply the last entry would fail
  // the first and third rows.
  write_catalogue(
      {{"pulled_versions", QJsonArray{}},
       {"catalogue", QJsonArray{version("24.1.0", "24.1.0"), version("24.1.3", "24.1.0"), version("24.2.0", "24.2.0"),
                                version("24.10.0", "24.10.0"), version("24.9.0", "24.2.0")}}});
  const auto [got, got_newer] = ContainerHelper(QStringLiteral("podman")).get_image_tags(app_version);
  QCOMPARE(got, suitable);
  QCOMPARE(got_newer.value_or(QString()), newer);
}

// Trailing zeros make neither an image nor its minimum application version newer.
void TestContainerHelper::trailing_zeros_do_not_make_a_version_newer() {
  write_catalogue({{"pulled_versions", QJsonArray{}},
                   {"catalogue", QJsonArray{version("24.1.0", "24.1.0"), version("24.1.3", "24.1.0.0"),
                                            version("24.1.3.0", "24.1.0")}}});
  const auto [suitable, newer] = ContainerHelper(QStringLiteral("podman")).get_image_tags(QStringLiteral("24.1"));
  QCOMPARE(suitable, QStringLiteral("24.1.3"));
  QCOMPARE(newer, std::nullopt);
}

void TestContainerHelper::unreadable_catalogue_throws() {
  const QString path = ContainerHelper::catalogue_path();
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("{not json");
  // Closed here because the next line already reads the file through the helper.
  f.close();
  QVERIFY_THROWS_EXCEPTION(Error, ContainerHelper(QStringLiteral("podman")).get_image_tags(QStringLiteral("24.1.0")));
  // The catalogue is still the broken one, yet a version that is not made of numbers has to be
  // answered with InvalidInputError.
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, ContainerHelper().get_image_tags(QStringLiteral("latest")));
  // This catalogue parses, but its only image needs application 25.0.0. With nothing suitable for
  // 24.1.0 the call must throw and not hand back an empty tag.
  write_catalogue({{"catalogue", QJsonArray{version("25.0.0", "25.0.0")}}});
  QVERIFY_THROWS_EXCEPTION(Error, ContainerHelper().get_image_tags(QStringLiteral("24.1.0")));
}

void TestContainerHelper::default_catalogue_written_on_first_use() {
  // Other tests leave a catalogue behind, and only a missing one makes the helper write its
  // default.
  QFile::remove(ContainerHelper::catalogue_path());
  const auto [suitable, newer] = ContainerHelper().get_image_tags(QStringLiteral("24.1.0"));
  QCOMPARE(suitable, QStringLiteral("24.1.0"));
  QCOMPARE(newer, std::nullopt);  // the default claims no newer version
  QVERIFY(QFileInfo::exists(ContainerHelper::catalogue_path()));
}

// Which branch runs depends on the machine: with an engine installed only the return of the call
// is tested, without one the error and the fallback list are.
void TestContainerHelper::engine_status_is_honest() {
  // An engine that is not installed is an error, never "not running" and never a success.
  for (const QString& engine : {QStringLiteral("docker"), QStringLiteral("podman")}) {
    const ContainerHelper h(engine);
    if (!h.engine_path().isEmpty()) {
      // Installed: whatever the daemon answers, the call returns within its time-out.
      h.container_is_running();
      continue;
    }
    try {
      h.container_is_running();
      QFAIL("a missing engine must throw");
    } catch (const OperationError& e) {
      QCOMPARE(e.op_result().error_code, OPResultErrorCode::NOT_CONFIGURED);
    }
    // With no engine to ask, the versions come from pulled_versions in the catalogue.
    write_catalogue({{"pulled_versions", QJsonArray{"24.1.0"}}, {"catalogue", QJsonArray{}}});
    QCOMPARE(h.list_tvx_container_image_versions(), QStringList{"24.1.0"});
  }
  // Text that is no known engine name falls back to docker and is not taken as a program to run.
  QCOMPARE(ContainerHelper(QStringLiteral("rm -rf")).engine(), QStringLiteral("docker"));
}

void TestContainerHelper::image_versions_by_engine_state_data() {
  QTest::addColumn<bool>("installed");
  QTest::addColumn<int>("info_rc");
  QTest::addColumn<int>("images_rc");
  QTest::addColumn<QString>("images_out");
  QTest::addColumn<QString>("why");
  // Each line is a repository, a tab and a tag. The tags 24.0.1 and 24.0.2 occur nowhere in the
  // catalogue, so they would show up at once if the engine's listing were offered.
  const QString pulled = "tavrix/tavrix\t24.0.1\nlocalhost/tavrix/tavrix\t24.0.2\n";
  QTest::newRow("no engine") << false << 0 << 0 << QString() << "no container engine is installed";
  // The images verb would still succeed here; the exit code of info alone has to decide the
  // reason.
  QTest::newRow("daemon down") << true << 1 << 0 << pulled << "no container engine is running";
  QTest::newRow("no worker image pulled") << true << 0 << 0 << "other/image\t24.1.0\n"
                                          << "this version does not start real containers";
  QTest::newRow("pulled worker images") << true << 0 << 0 << pulled << "this version does not start real containers";
  // A refused listing gives the same note as a successful one, since info says that the engine
  // runs.
  QTest::newRow("listing refused") << true << 0 << 1 << QString() << "this version does not start real containers";
}

// Launches start simulated workers only: whatever the engine holds, the simulated versions are offered, and the
// note says why workers are simulated.
void TestContainerHelper::image_versions_by_engine_state() {
  QFETCH(bool, installed);
  QFETCH(int, info_rc);
  QFETCH(int, images_rc);
  QFETCH(QString, images_out);
  QFETCH(QString, why);
  // 23.9.0 is entered twice and must be offered once. 99.0.0 needs application 99.0.0 and must be
  // left out, which leaves 23.9.0 and 24.1.0.
  write_catalogue({{"pulled_versions", QJsonArray{"23.9.0", "23.9.0"}},
                   {"catalogue", QJsonArray{version("24.1.0", "24.1.0"), version("99.0.0", "99.0.0")}}});
  const QString dir = fake_engine(info_rc, images_rc, images_out);
  QVERIFY(!dir.isEmpty());
  const QByteArray path = qgetenv("PATH");
  // A failed QCOMPARE returns from the function early; the guard puts PATH back on that way out
  // too, so later tests see the real one.
  const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
  // Only the fake folder: an engine installed on this machine stays out of sight.
  qputenv("PATH", installed ? dir.toUtf8() : QDir(dir).filePath(QStringLiteral("none")).toUtf8());
  // Built after PATH has changed, so the search for the engine sees the new value whether it
  // happens now or on a later call.
  const ContainerHelper h(QStringLiteral("docker"));
  QCOMPARE(h.engine_path().isEmpty(), !installed);
  QCOMPARE(h.list_tvx_container_image_versions(), (QStringList{"23.9.0", "24.1.0"}));
  QCOMPARE(h.simulated_workers_note(), "Workers here are simulated: " + why + ".");
}

QTEST_GUILESS_MAIN(TestContainerHelper)
#include "tst_container_helper.moc"
