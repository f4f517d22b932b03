#include <QImageReader>
#include <QtTest>

// The image bundle: every ":/rc/img/" path written in the application's sources must be served, and every
// served image must decode.

namespace {

// Distinct ":/rc/img/..." literals in the sources below src/, each with the first file naming it.
QMap<QString, QString> paths_named_in_sources() {
  const QString src_dir = QFINDTESTDATA("../../src");
  QMap<QString, QString> found;
  if (src_dir.isEmpty()) return found;
  static const QRegularExpression literal(QStringLiteral(":/rc/img/[A-Za-z0-9_./-]*"));
  QDirIterator it(src_dir, {"*.cpp", "*.h", "*.ui", "*.qml"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(f.readAll());
    for (const auto& m : literal.globalMatch(text)) {
      QString path = m.captured(0);
      while (path.endsWith('.')) path.chop(1);  // a literal at the end of a sentence in a comment
      if (!found.contains(path)) found.insert(path, QDir(src_dir).relativeFilePath(file));
    }
  }
  return found;
}

}  // namespace

class TestIconsBundle : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void sources_are_found();
  void named_paths_exist_data();
  void named_paths_exist();
  void bundle_images_decode_data();
  void bundle_images_decode();
};

void TestIconsBundle::initTestCase() {
  // The bundle is compiled into the application library; this also keeps the library linked in.
  Q_INIT_RESOURCE(tavrix_img);
}

void TestIconsBundle::sources_are_found() {
  QVERIFY2(!QFINDTESTDATA("../../src").isEmpty(), "source folder not found");
  // The catalogue alone names well over a hundred images; far fewer means the scan is broken.
  QVERIFY(paths_named_in_sources().size() > 100);
}

void TestIconsBundle::named_paths_exist_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("named_in");
  const auto paths = paths_named_in_sources();
  for (auto it = paths.cbegin(); it != paths.cend(); ++it)
    QTest::newRow(qPrintable(it.key())) << it.key() << it.value();
}

void TestIconsBundle::named_paths_exist() {
  QFETCH(QString, path);
  QFETCH(QString, named_in);
  // A literal ending in "/" is the folder a name is appended to at run time.
  const bool exists = path.endsWith('/') ? QDir(path).exists() : QFile::exists(path);
  QVERIFY2(exists, qPrintable(QString("%1 (named in %2) is missing from the image bundle").arg(path, named_in)));
}

void TestIconsBundle::bundle_images_decode_data() {
  QTest::addColumn<QString>("path");
  QDirIterator it(":/rc/img", QDir::Files, QDirIterator::Subdirectories);
  int count = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    QTest::newRow(qPrintable(path)) << path;
    ++count;
  }
  QVERIFY(count > 0);
}

void TestIconsBundle::bundle_images_decode() {
  QFETCH(QString, path);
  QImageReader reader(path);
  const QImage image = reader.read();
  QVERIFY2(!image.isNull(), qPrintable(path + ": " + reader.errorString()));
  QVERIFY(image.width() > 0 && image.height() > 0);
}

QTEST_MAIN(TestIconsBundle)
#include "tst_icons_bundle.moc"
