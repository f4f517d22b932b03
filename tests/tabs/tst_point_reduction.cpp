#include <QImage>
#include <QSet>
#include <QtTest>
#include <cmath>
#include <numeric>

#include "tabs/plot/point_reduction.h"
#include "tabs/plot/scatter_cloud_item.h"

namespace {

struct Cloud {
  std::vector<double> x;
  std::vector<double> y;
  void add(double a, double b) {
    x.push_back(a);
    y.push_back(b);
  }
};

// Point clouds of the shapes charts meet; each a few tens of thousands of points.
Cloud shape(const QString& name) {
  Cloud c;
  constexpr int n = 30000;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double u = std::fmod(i * 0.618033988749, 1.0);
    if (name == "square") c.add(u * 10, std::fmod(i * 0.414213562373, 1.0) * 10);
    if (name == "diagonal") c.add(t, 2 * t);
    if (name == "one far outlier") c.add(u, i == 12345 ? 1e9 : std::sin(i * 0.01));
    if (name == "one spot") c.add(3, 4);
    if (name == "vertical line") c.add(5, t);
    if (name == "two clusters") c.add(i % 2 ? u : 100 + u, i % 2 ? t : -t);
  }
  return c;
}

}  // namespace

class TestPointReduction : public QObject {
  Q_OBJECT

 private slots:
  void keeps_every_spot_and_the_extremes_data();
  void keeps_every_spot_and_the_extremes();
  void markers_shrink_as_points_grow_many();
  void painted_image_holds_the_points();
};

void TestPointReduction::keeps_every_spot_and_the_extremes_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("most");  // at most this many kept of 30,000
  for (const char* name : {"square", "diagonal", "one far outlier", "vertical line", "two clusters"})
    QTest::newRow(name) << QString(name) << 40 * 30 + 2 * (40 + 30);
  QTest::newRow("one spot") << "one spot" << 1;
}

// Every cell the points cover keeps a point; the lowest and highest Y of every column of cells and the lowest
// and highest X of every row of cells are kept exactly; the kept rows stay in drawing order.
void TestPointReduction::keeps_every_spot_and_the_extremes() {
  QFETCH(QString, name);
  QFETCH(int, most);
  const Cloud c = shape(name);
  std::vector<qint64> rows(c.x.size());
  std::iota(rows.begin(), rows.end(), 0);
  constexpr int columns = 40;
  constexpr int cell_rows = 30;
  const std::vector<qint64> kept = PointReduction::scatter_rows(c.x, c.y, rows, columns, cell_rows);
  QVERIFY(!kept.empty());
  QVERIFY(static_cast<int>(kept.size()) <= most);
  QVERIFY(std::is_sorted(kept.begin(), kept.end()));

  const auto [xlo, xhi] = std::minmax_element(c.x.begin(), c.x.end());
  const auto [ylo, yhi] = std::minmax_element(c.y.begin(), c.y.end());
  const auto cell = [](double v, double lo, double hi, int n) {
    return hi > lo ? std::clamp(static_cast<int>((v - lo) / (hi - lo) * n), 0, n - 1) : 0;
  };
  // The cells a set of rows covers, and its lowest and highest value per column and per row of cells.
  struct Seen {
    QSet<int> cells;
    QHash<int, double> col_min, col_max, row_min, row_max;
  };
  const auto seen = [&](const std::vector<qint64>& set) {
    Seen out;
    for (qint64 r : set) {
      const int cx = cell(c.x[r], *xlo, *xhi, columns);
      const int cy = cell(c.y[r], *ylo, *yhi, cell_rows);
      out.cells.insert(cy * columns + cx);
      out.col_min[cx] = out.col_min.contains(cx) ? std::min(out.col_min[cx], c.y[r]) : c.y[r];
      out.col_max[cx] = out.col_max.contains(cx) ? std::max(out.col_max[cx], c.y[r]) : c.y[r];
      out.row_min[cy] = out.row_min.contains(cy) ? std::min(out.row_min[cy], c.x[r]) : c.x[r];
      out.row_max[cy] = out.row_max.contains(cy) ? std::max(out.row_max[cy], c.x[r]) : c.x[r];
    }
    return out;
  };
  const Seen all = seen(rows);
  const Seen drawn = seen(kept);
  QCOMPARE(drawn.cells, all.cells);
  QCOMPARE(drawn.col_min, all.col_min);
  QCOMPARE(drawn.col_max, all.col_max);
  QCOMPARE(drawn.row_min, all.row_min);
  QCOMPARE(drawn.row_max, all.row_max);
}

void TestPointReduction::markers_shrink_as_points_grow_many() {
  QCOMPARE(PointReduction::marker_size(500, 8), 8.0);
  double last = 8;
  for (qint64 n : {5000, 30000, 100000}) {
    const double d = PointReduction::marker_size(n, 8);
    QVERIFY(d < last);
    last = d;
  }
  QCOMPARE(PointReduction::marker_size(100000, 2), 2.0);  // never larger than asked
}

// The image puts each point where the axes place it, Y growing upwards, in its own colour.
void TestPointReduction::painted_image_holds_the_points() {
  ScatterCloudItem::Points p;
  p.xy = {QPointF(0, 0), QPointF(10, 10), QPointF(20, 5)};
  p.colours = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
  p.size = 4;
  const QImage image = ScatterCloudItem::render(p, QSize(200, 100), -1, 21, -1, 11).image;
  const auto at = [&](double x, double y) {
    return image.pixelColor(static_cast<int>((x + 1) / 22 * 200), static_cast<int>(100 - (y + 1) / 12 * 100));
  };
  QVERIFY(at(0, 0).red() > 200);
  QVERIFY(at(10, 10).green() > 200);
  QVERIFY(at(20, 5).blue() > 200);
  QCOMPARE(image.pixelColor(100, 20).alpha(), 0);
}

QTEST_MAIN(TestPointReduction)
#include "tst_point_reduction.moc"
