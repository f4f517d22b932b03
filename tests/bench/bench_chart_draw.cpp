// Draws a line, a histogram, a plain and a sized, coloured scatter of a 100,000-row frame offscreen and prints
// how long drawing and the first paint take (the painted images of scatters and long lines included).
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_chart_draw [rows]
#include <QApplication>
#include <QElapsedTimer>
#include <QVariantList>
#include <cmath>
#include <cstdio>

#include "tabs/plot/chart_canvas.h"
#include "tabs/plot/graph_drawer.h"
#include "tabs/plot/plot_axes.h"
#include "tabs/plot/scatter_cloud_item.h"
#include "tavrixcore/frame/column.h"
#include "tavrixcore/frame/data_frame.h"

using namespace tavrixcore;

namespace {

// Cuts each text at its first equals sign only, so a value may hold further ones; "bins=20"
// becomes the pair bins, 20.
QVariant layer(const QStringList& pairs) {
  QVariantList out;
  for (const QString& p : pairs) out << QVariant(QStringList{p.section(u'=', 0, 0), p.section(u'=', 1)});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // An argument that is not a number gives 0: the frame then stays empty and the loop dividing by
  // rows is not entered.
  const qint64 rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 100000;
  Column x(QStringLiteral("x"), DType::INT64);
  Column y(QStringLiteral("y"), DType::FLOAT64);
  Column s(QStringLiteral("s"), DType::FLOAT64);
  Column c(QStringLiteral("c"), DType::OBJECT);
  for (qint64 i = 0; i < rows; ++i) {
    // Scatters x instead of counting up: with 100,000 rows, row 1 gets 7919 and row 13 gets 102947
    // % 100000 = 2947. As 7919 is prime, no x repeats unless rows is a multiple of it.
    x.append_int((i * 7919) % rows);
    y.append_double(std::sin(static_cast<double>(i) / 500.0) * 100 + static_cast<double>(i % 13));
    s.append_double(static_cast<double>(i % 97));
    c.append_text(QStringLiteral("group %1").arg(i % 6));
  }
  std::vector<Column> cols;
  cols.push_back(std::move(x));
  cols.push_back(std::move(y));
  cols.push_back(std::move(s));
  cols.push_back(std::move(c));
  const DataFramePtr df = DataFrame::from_columns(std::move(cols));
  const QList<QPair<const char*, QVariantList>> charts{
      {"line", {layer({"type=plot", "x=x", "y=y", "label=Sales"})}},
      {"histogram", {layer({"type=hist", "x=y", "bins=20"})}},
      {"scatter", {layer({"type=scatter", "x=x", "y=y", "s=", "c="})}},
      {"sized scatter", {layer({"type=scatter", "x=x", "y=y", "s=s", "c=c"})}}};
  for (const auto& [name, layers] : charts) {
    ChartCanvas canvas(8, 6);
    canvas.resize(800, 600);
    QElapsedTimer timer;
    // Started after the canvas is built and resized, so neither counts towards the times.
    timer.start();
    GraphDrawer(df, &canvas, canvas.ax(), true, layers).draw();
    const qint64 drawn = timer.elapsed();
    canvas.grab();
    const QList<ScatterCloudItem*> clouds = canvas.ax()->clouds();
    const auto all_painted = [&] {
      for (const ScatterCloudItem* c : clouds)
        if (!c->rendered()) return false;
      return true;
    };
    while (!all_painted() && timer.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Paints again now that the wait for the clouds is over; this second grab is part of the
    // printed paint time.
    if (!clouds.isEmpty()) canvas.grab();
    std::printf("%-14s %lld rows: drawn in %lld ms, painted after %lld ms\n", name, static_cast<long long>(rows),
                static_cast<long long>(drawn), static_cast<long long>(timer.elapsed()));
  }
  return 0;
}
