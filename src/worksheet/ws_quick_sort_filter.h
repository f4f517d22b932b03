#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

class WSFeatureHost;

// The worksheet's one-click sorts and filters: the toolbar's ascending and descending sorts of the selected
// columns, the cell pop-up's filters by the clicked value and the histogram's bar filters. Each hands one step
// to its tab's step pipeline. Owned by its tab, whose actions reach it.
class WSQuickSortFilter : public QObject {
  Q_OBJECT

 public:
  explicit WSQuickSortFilter(WSFeatureHost& host);
  ~WSQuickSortFilter() override;

  void on_sort_asc();
  void on_sort_desc();

  // A filter step over col_name_to_use and value_to_use; without a column, over the clicked cell's column and
  // value.
  void quick_filter(const QString& op, const std::optional<QString>& col_name_to_use = std::nullopt,
                    const QVariant& value_to_use = {});
  void on_filter_to_remove() { quick_filter(QStringLiteral("!=")); }
  void on_filter_to_show() { quick_filter(QStringLiteral("==")); }
  void on_filter_to_show_l() { quick_filter(QStringLiteral("<")); }
  void on_filter_to_show_le() { quick_filter(QStringLiteral("<=")); }
  void on_filter_to_show_g() { quick_filter(QStringLiteral(">")); }
  void on_filter_to_show_ge() { quick_filter(QStringLiteral(">=")); }
  // The histogram's filters below and above the chosen bar.
  void on_filter_hist_low();
  void on_filter_hist_high();

 private:
  void _filter_hist(const QString& op, const QVariant& value);

  WSFeatureHost& _host;
};
