#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <QList>
#include <QString>

// A legend box of a scatter layer drawn on the chart: a title and one row per entry, each a marker of the
// entry's colour and diameter followed by its text.
class ScatterLegendItem : public QGraphicsItem {
 public:
  enum { Type = UserType + 41 };
  struct Entry {
    QColor color;
    double diameter;
    QString text;
  };

  ScatterLegendItem(const QString& title, const QList<Entry>& entries, bool dark, double alpha = 1.0);

  int type() const override { return Type; }
  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  const QString& title() const { return _title; }
  const QList<Entry>& entries() const { return _entries; }
  double alpha() const { return _alpha; }

 private:
  double _row_height(const Entry& entry) const;

  QString _title;
  QList<Entry> _entries;
  bool _dark;
  double _alpha;
  QRectF _rect;
};
