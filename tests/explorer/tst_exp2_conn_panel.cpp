// The common frame of the explorer's source pages: the panel base laid out through its creating function with
// small panels of every shape the sources use, the navigation base with its virtual hide and display, and the
// Cloud Worker row and preview forms the panel is made of.
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "explorer/exp2_action_buttons_widget.h"
#include "explorer/exp2_conn_base_widget.h"
#include "explorer/exp2_conn_nav_base_widget.h"
#include "explorer/exp2_preview_widget.h"
#include "explorer/exp2_selected_key_widget.h"
#include "explorer/exp2_worker_node_widget.h"
#include "forms/form_classes.h"
#include "foundation/app_state.h"
#include "settle_jobs.h"
#include "tavrixcore/api_manager/webs_client_manager.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "widgets/sampling_settings_widget.h"

using namespace tavrixcore;

namespace {

// A navigation widget that keeps the base behaviour.
class PlainNav : public Exp2ConnNavBaseWidget {
 public:
  using Exp2ConnNavBaseWidget::Exp2ConnNavBaseWidget;
};

// A navigation widget in the manner of the key tree: hiding swaps the tree for a loading label and the widget
// itself stays visible.
class KeyTreeNav : public Exp2ConnNavBaseWidget {
 public:
  // Both labels are children of this widget and sit in the layout it owns, so Qt deletes them with
  // it and the two pointers are plain references.
  KeyTreeNav(QWidget* parent, const Explore2Task& task) : Exp2ConnNavBaseWidget(parent, task) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree = new QLabel("tree", this));
    layout->addWidget(loading_label = new QLabel("Loading...", this));
    // A virtual call made inside a constructor stops at the class being built, so this runs
    // KeyTreeNav::hide. It has to come after both labels are made, because that function
    // dereferences them. The widget therefore starts in its loading state: tree hidden, loading
    // label shown.
    hide();
  }
  // QWidget::hide is not virtual; the override replaces the virtual of the same name that the
  // navigation base declares. A call through a QWidget pointer would bypass this function and hide
  // the whole widget, label included.
  void hide() override {
    tree->setVisible(false);
    loading_label->setVisible(true);
  }
  // The exact reverse of hide. The two labels swap as a pair, so one of them is left showing after
  // either call.
  void display() override {
    tree->setVisible(true);
    loading_label->setVisible(false);
  }
  // The null defaults are applied before the constructor body runs, so they do not overwrite the
  // labels assigned there.
  QLabel* tree = nullptr;
  QLabel* loading_label = nullptr;
};

// What the steps of a panel saw, in the order they ran.
struct Trace {
  // The tests keep a Trace on their stack and the panel holds a raw pointer to it. The panel
  // writes to it only from its creation steps, so it does no harm that the Trace goes out of scope
  // before the holder deletes the panel.
  QStringList steps;
  // Starts false, so a registration step that never ran fails the check in the same way as one
  // that ran too early.
  bool all_widgets_at_register = false;
  QString field_at_layout;
};

// A source that keeps the base layout and makes its navigation widget in the given parent.
class NavPanel : public Exp2ConnBaseWidget {
  // The constructor is protected, so a panel cannot be built directly and left without its layout.
  // This friendship is what lets Exp2ConnBaseWidget::create construct the class.
  friend class Exp2ConnBaseWidget;

 public:
  Trace* trace;

 protected:
  // Only stores its arguments and makes no widgets. Virtual calls from the base constructor would
  // not reach the overrides below, so create has to run the steps after construction is complete.
  NavPanel(QWidget* parent, const Explore2Task& task, Trace* trace, std::shared_ptr<WebsClientManager> mgr = nullptr,
           std::shared_ptr<DefinedConnection> conn = nullptr)
      : Exp2ConnBaseWidget(parent, task, std::move(mgr), std::move(conn)), trace(trace) {}
  // The step is recorded before the base is called. The base layout calls the navigation step in
  // its turn, so recording afterwards would put the two entries in the wrong order.
  void create_widgets() override {
    trace->steps << "create_widgets";
    Exp2ConnBaseWidget::create_widgets();
  }
  // The step returns nothing; its result is the navigation_widget field, which it must set itself.
  // Constructing the widget with the splitter as parent is enough to place it, since QSplitter
  // adopts new child widgets on its own.
  void create_navigation_widgets(QWidget* parent) override {
    // Compares the given parent with the panel's own splitter, which therefore has to exist before
    // this step runs.
    trace->steps << (parent == conn_splitter ? "navigation in splitter" : "navigation elsewhere");
    navigation_widget = new PlainNav(parent, explore2_task, webs_client_mgr, conn);
  }
  void register_events() override {
    trace->steps << "register_events";
    // All six pointers must be non-null at this moment. Signal connections made in this step can
    // then rely on every widget of the base layout.
    trace->all_widgets_at_register = wn_widget && preview_widget && sampling_settings_widget && selected_key_widget &&
                                     action_buttons_widget && navigation_widget;
  }
};

// A source that forgot its navigation widget.
class NoNavPanel : public Exp2ConnBaseWidget {
  // Constructors inherited with a using declaration keep the access they have in the base,
  // whichever section names them, so the friend line is needed here just as in a class with its
  // own constructor.
  friend class Exp2ConnBaseWidget;

 protected:
  using Exp2ConnBaseWidget::Exp2ConnBaseWidget;
};

// A source whose navigation step makes nothing.
class EmptyNavPanel : public Exp2ConnBaseWidget {
  friend class Exp2ConnBaseWidget;

 protected:
  using Exp2ConnBaseWidget::Exp2ConnBaseWidget;
  // Replaces the base step, which throws. Creation therefore runs to its end and navigation_widget
  // keeps its null value.
  void create_navigation_widgets(QWidget* /*parent*/) override {}
};

// A source that lays itself out without the selected-key line, in the manner of the relational page.
class NoKeyPanel : public Exp2ConnBaseWidget {
  friend class Exp2ConnBaseWidget;

 protected:
  using Exp2ConnBaseWidget::Exp2ConnBaseWidget;
  // Does not call the base layout, so the navigation step is not reached and its exception is not
  // thrown, although this class does not override that step. Widgets that are not made here leave
  // their base fields null.
  void create_widgets() override {
    wn_widget = new Exp2WorkerNodeWidget(this);
    conn_vl->addWidget(wn_widget);
    // Made before the preview so that it becomes splitter index 0. Client and connection are left
    // out, which gives the navigation widget empty shared pointers.
    navigation_widget = new PlainNav(conn_splitter, explore2_task);
    preview_widget = new Exp2PreviewWidget(conn_splitter);
    // conn_vl and conn_splitter are used here without being created, so both must be in place
    // before create_widgets runs. The splitter is not in the layout until this call adds it.
    conn_vl->addWidget(conn_splitter);
  }
};

// A source whose own field, set in its constructor, decides its layout, in the manner of the web page.
class OwnFieldPanel : public Exp2ConnBaseWidget {
  friend class Exp2ConnBaseWidget;

 public:
  // Members are initialised in the order of their declaration, after the base class. The title is
  // therefore not yet there while the base constructor runs.
  QString page_title;
  Trace* trace;

 protected:
  // The title and the trace follow the parent and task in the call to create, which passes such
  // extra arguments on to this constructor.
  OwnFieldPanel(QWidget* parent, const Explore2Task& task, const QString& title, Trace* trace)
      : Exp2ConnBaseWidget(parent, task), page_title(title), trace(trace) {}
  void create_widgets() override {
    // Takes a copy at layout time. A later change to page_title could not hide the fact that the
    // layout had run too early.
    trace->field_at_layout = page_title;
    conn_vl->addWidget(new QLabel(page_title, this));
  }
  void create_navigation_widgets(QWidget* /*parent*/) override {}
};

// QMargins lists its values as left, top, right, bottom, which is how the expected margins in the
// tests below are to be read.
QMargins margins(const QLayout* l) { return l->contentsMargins(); }

}  // namespace

// Qt Test runs the private slots in the order they are declared, apart from cleanupTestCase, which
// runs once at the end. A slot ending in _data supplies the rows for the slot of the same name
// without the suffix. Because Q_OBJECT stands in a source file, the moc output has to be included
// at the bottom.
class TestExp2ConnPanel : public QObject {
  Q_OBJECT

 private slots:
  // No background job outlives the test.
  void cleanupTestCase() { tavrix_test::settle_jobs(); }
  void base_layout();
  void fields_data();
  void fields();
  void splitter_shares_height();
  void missing_navigation_step_leaves_no_panel();
  void navigation_step_that_makes_nothing();
  void replaced_layout_leaves_fields_empty();
  void own_fields_before_layout();
  void nav_base_fields();
  void nav_visibility_data();
  void nav_visibility();
  void nav_override_through_base();
  void worker_row_form();
  void preview_form();
  void preview_selects_whole_columns();
};

// The four items of conn_vl and the three of the bottom row, in order, with what is visible after the layout.
void TestExp2ConnPanel::base_layout() {
  QWidget holder;
  Trace trace;
  // The holder owns the returned panel through the parent link, so the test does not delete it.
  auto* panel = Exp2ConnBaseWidget::create<NavPanel>(&holder, Explore2Task{}, &trace);
  QCOMPARE(panel->parentWidget(), &holder);
  QCOMPARE(trace.steps, QStringList({"create_widgets", "navigation in splitter", "register_events"}));
  QVERIFY(trace.all_widgets_at_register);

  QCOMPARE(panel->layout(), panel->conn_vl);
  QCOMPARE(panel->conn_vl->objectName(), QString("conn_vl"));
  QCOMPARE(margins(panel->conn_vl), QMargins(0, 0, 0, 0));
  QCOMPARE(panel->conn_vl->count(), 4);
  QCOMPARE(panel->conn_vl->itemAt(0)->widget(), panel->wn_widget);
  QCOMPARE(panel->conn_vl->itemAt(1)->widget(), panel->conn_splitter);
  QCOMPARE(panel->conn_vl->itemAt(2)->widget(), panel->selected_key_widget);
  auto* bottom = qobject_cast<QHBoxLayout*>(panel->conn_vl->itemAt(3)->layout());
  QVERIFY(bottom);
  // With every stretch factor at zero, the height is divided by size hints and size policies
  // alone. Adding a stretch to one item would change which part of the page grows.
  for (int i = 0; i < 4; ++i) QCOMPARE(panel->conn_vl->stretch(i), 0);

  QCOMPARE(bottom->count(), 3);
  QCOMPARE(bottom->itemAt(0)->widget(), panel->sampling_settings_widget);
  QSpacerItem* spacer = bottom->itemAt(1)->spacerItem();
  QVERIFY(spacer);
  // The spacer expands sideways only, which keeps the sampling settings at the left edge and
  // pushes the action buttons to the right one.
  QCOMPARE(spacer->sizeHint(), QSize(20, 20));
  QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
  QCOMPARE(bottom->itemAt(2)->widget(), panel->action_buttons_widget);

  QCOMPARE(panel->conn_splitter->objectName(), QString("conn_splitter"));
  QCOMPARE(panel->conn_splitter->orientation(), Qt::Vertical);
  QCOMPARE(panel->conn_splitter->count(), 2);
  QCOMPARE(panel->conn_splitter->widget(0), panel->navigation_widget);
  QCOMPARE(panel->conn_splitter->widget(1), panel->preview_widget);
  QCOMPARE(panel->navigation_widget->parentWidget(), panel->conn_splitter);

  // Widgets in the nested bottom row are still children of the panel, because a layout is not a
  // widget and cannot be a parent. Navigation and preview differ: their parent is the splitter.
  for (QWidget* w : QList<QWidget*>{panel->wn_widget, panel->selected_key_widget, panel->sampling_settings_widget,
                                    panel->action_buttons_widget})
    QCOMPARE(w->parentWidget(), panel);

  // isVisible is true only when all ancestors are shown as well. Without this call the four
  // negative checks below would pass for every widget and prove nothing.
  holder.show();
  QVERIFY(panel->isVisible());
  QVERIFY(panel->wn_widget->isVisible());
  QVERIFY(panel->navigation_widget->isVisible());
  // Showing a parent does not show children that were hidden explicitly, so these four stay hidden
  // until something shows them by name.
  QVERIFY(!panel->preview_widget->isVisible());
  QVERIFY(!panel->selected_key_widget->isVisible());
  QVERIFY(!panel->sampling_settings_widget->isVisible());
  QVERIFY(!panel->action_buttons_widget->isVisible());
}

void TestExp2ConnPanel::fields_data() {
  QTest::addColumn<bool>("with_context");
  QTest::newRow("parent and task only") << false;
  // The true row passes real objects; in the false row mgr and conn are null shared pointers that
  // are still handed over as arguments.
  QTest::newRow("with worker client and connection") << true;
}

void TestExp2ConnPanel::fields() {
  QFETCH(bool, with_context);
  QWidget holder;
  Trace trace;
  const auto mgr = with_context ? std::make_shared<WebsClientManager>(std::make_shared<CloudNode>()) : nullptr;
  const auto conn = with_context ? std::make_shared<DefinedConnection>() : nullptr;
  // Designated initialisers must follow the order in which the fields are declared; fields not
  // named keep their defaults.
  const Explore2Task task{.mode = Explore2Mode::SELECT_PATH, .ok_button_text = "Pick"};
  auto* panel = Exp2ConnBaseWidget::create<NavPanel>(&holder, task, &trace, mgr, conn);
  QCOMPARE(panel->explore2_task.mode, Explore2Mode::SELECT_PATH);
  QCOMPARE(panel->explore2_task.ok_button_text, QString("Pick"));
  QCOMPARE(panel->webs_client_mgr, mgr);
  QCOMPARE(panel->conn, conn);
  // Compares addresses: the panel must refer to the one global session state and not to a copy of
  // its own. The logger is checked in the same way.
  QCOMPARE(panel->session_state, &session_state_glbl());
  QCOMPARE(panel->logger, &log_manager_glbl().get_logger());
  // The panel hands its context on to its navigation widget.
  QCOMPARE(panel->navigation_widget->webs_client_mgr, mgr);
  QCOMPARE(panel->navigation_widget->conn, conn);
}

// Navigation and preview are asked for the same height, so they share the splitter equally once both show.
void TestExp2ConnPanel::splitter_shares_height() {
  QWidget holder;
  Trace trace;
  auto* panel = Exp2ConnBaseWidget::create<NavPanel>(&holder, Explore2Task{}, &trace);
  // The layout makes the panel fill the holder's 800 by 900 pixels. Without it the panel would
  // keep its own size and the split would not follow the window.
  auto* layout = new QVBoxLayout(&holder);
  layout->addWidget(panel);
  holder.resize(800, 900);
  holder.show();
  QVERIFY(QTest::qWaitForWindowExposed(&holder));
  // A hidden splitter child is reported with size 0, so the preview must be shown before the two
  // heights can be compared.
  panel->preview_widget->show();
  // The splitter divides its space again when events are processed, so the check polls with the
  // event loop running instead of reading the sizes once.
  QTRY_VERIFY(panel->conn_splitter->sizes().value(1) > 0);
  const QList<int> sizes = panel->conn_splitter->sizes();
  // One pixel of difference is allowed because an odd height cannot be halved: 801 pixels become
  // 400 and 401.
  QVERIFY2(qAbs(sizes[0] - sizes[1]) <= 1, qPrintable(QString("%1 / %2").arg(sizes[0]).arg(sizes[1])));
}

// The base's navigation step throws without a message and no panel is left behind in the parent.
void TestExp2ConnPanel::missing_navigation_step_leaves_no_panel() {
  QWidget holder;
  try {
    // The exception has to leave create itself, since the caller gets no panel pointer that it
    // could clean up.
    Exp2ConnBaseWidget::create<NoNavPanel>(&holder, Explore2Task{});
    QFAIL("a panel without navigation was made");
  } catch (const Error& e) {
    QCOMPARE(e.type_name(), QString("NotImplementedError"));
    QCOMPARE(e.message(), QString());
  }
  // The search is recursive, so it would also find a half-built panel or a splitter left under the
  // holder.
  QVERIFY(holder.findChildren<QWidget*>().isEmpty());
}

void TestExp2ConnPanel::navigation_step_that_makes_nothing() {
  QWidget holder;
  auto* panel = Exp2ConnBaseWidget::create<EmptyNavPanel>(&holder, Explore2Task{});
  QVERIFY(!panel->navigation_widget);
  // With no navigation widget the preview moves up to index 0. Code that addresses splitter
  // children by fixed index would pick the wrong one here.
  QCOMPARE(panel->conn_splitter->count(), 1);
  QCOMPARE(panel->conn_splitter->widget(0), panel->preview_widget);
  // The splitter remains one item of the column however many children it has, so the count equals
  // that of a complete panel.
  QCOMPARE(panel->conn_vl->count(), 4);
}

void TestExp2ConnPanel::replaced_layout_leaves_fields_empty() {
  QWidget holder;
  auto* panel = Exp2ConnBaseWidget::create<NoKeyPanel>(&holder, Explore2Task{});
  QVERIFY(panel->wn_widget && panel->navigation_widget && panel->preview_widget);
  QVERIFY(!panel->selected_key_widget);
  QVERIFY(!panel->sampling_settings_widget);
  QVERIFY(!panel->action_buttons_widget);
  QCOMPARE(panel->conn_vl->count(), 2);
  // A null field alone would not show that no widget exists; the search by type rules out one that
  // was made but not recorded.
  QVERIFY(panel->findChildren<Exp2SelectedKeyWidget*>().isEmpty());
}

void TestExp2ConnPanel::own_fields_before_layout() {
  QWidget holder;
  Trace trace;
  // The layout has already run by the time create returns, so the title must travel as a
  // constructor argument; setting it on the returned panel would be too late.
  auto* panel = Exp2ConnBaseWidget::create<OwnFieldPanel>(&holder, Explore2Task{}, QString("Flows"), &trace);
  QCOMPARE(trace.field_at_layout, QString("Flows"));
  QCOMPARE(panel->conn_vl->count(), 1);
  QVERIFY(!panel->wn_widget && !panel->preview_widget && !panel->navigation_widget);
}

void TestExp2ConnPanel::nav_base_fields() {
  QWidget holder;
  const Explore2Task task{.mode = Explore2Mode::SAVE};
  // A child on the stack must be declared after its parent. It is then destroyed first and removes
  // itself from the holder, which would otherwise try to delete an object it does not own.
  PlainNav bare(&holder, task);
  QCOMPARE(bare.parentWidget(), &holder);
  QCOMPARE(bare.explore2_task.mode, Explore2Mode::SAVE);
  QVERIFY(!bare.webs_client_mgr);
  QVERIFY(!bare.conn);
  QCOMPARE(bare.logger, &log_manager_glbl().get_logger());

  const auto mgr = std::make_shared<WebsClientManager>(std::make_shared<CloudNode>());
  const auto conn = std::make_shared<DefinedConnection>();
  PlainNav full(&holder, task, mgr, conn);
  QCOMPARE(full.webs_client_mgr, mgr);
  QCOMPARE(full.conn, conn);
  // Two separate widgets share one session state, so a change made through either is seen by the
  // other.
  QCOMPARE(full.session_state, bare.session_state);
  QCOMPARE(full.session_state, &session_state_glbl());
}

void TestExp2ConnPanel::nav_visibility_data() {
  QTest::addColumn<QString>("calls");  // h = hide, d = display
  QTest::addColumn<bool>("visible");
  // A freshly made navigation widget counts as visible once its parent is shown; the base does not
  // hide it.
  QTest::newRow("none") << "" << true;
  QTest::newRow("hide") << "h" << false;
  QTest::newRow("hide, display") << "hd" << true;
  QTest::newRow("hide twice") << "hh" << false;
  QTest::newRow("display on a visible widget") << "d" << true;
  QTest::newRow("display, hide") << "dh" << false;
}

// The last call decides, also when made through the base type.
void TestExp2ConnPanel::nav_visibility() {
  QFETCH(QString, calls);
  QFETCH(bool, visible);
  QWidget holder;
  PlainNav nav(&holder, Explore2Task{});
  // Shown before the calls are played, so that isVisible reflects what hide and display did and
  // not an unshown parent.
  holder.show();
  Exp2ConnNavBaseWidget& base = nav;
  // Any letter other than h counts as display. For "hd" the widget is hidden and then shown again,
  // which ends visible.
  for (const QChar c : calls) c == 'h' ? base.hide() : base.display();
  QCOMPARE(nav.isVisible(), visible);
}

void TestExp2ConnPanel::nav_override_through_base() {
  QWidget holder;
  KeyTreeNav nav(&holder, Explore2Task{});
  holder.show();
  Exp2ConnNavBaseWidget& base = nav;
  // The constructor hid the tree explicitly, so showing the holder brings up the widget and its
  // loading label but not the tree.
  QVERIFY(nav.isVisible() && !nav.tree->isVisible() && nav.loading_label->isVisible());
  base.display();
  QVERIFY(nav.isVisible() && nav.tree->isVisible() && !nav.loading_label->isVisible());
  base.hide();
  // This check tells the two versions of hide apart: the base version would have made the whole
  // widget invisible.
  QVERIFY(nav.isVisible());
  QVERIFY(!nav.tree->isVisible());
  QVERIFY(nav.loading_label->isVisible());
}

// The Cloud Worker row: one row of seven items, fixed gap at the left, everything after the expanding gap at the
// right, and the help text as the button's tool tip.
void TestExp2ConnPanel::worker_row_form() {
  QWidget holder;
  auto* row = new Exp2WorkerNodeWidget(&holder);
  Ui_ExplorerNodeForm& ui = *row->ui;
  QCOMPARE(row->objectName(), QString("exp2_wn_widget"));
  QCOMPARE(row->size(), QSize(746, 37));
  QCOMPARE(row->windowTitle(), QString("Form"));

  QCOMPARE(row->layout(), ui.exp2_wn_vl);
  QCOMPARE(ui.exp2_wn_vl->objectName(), QString("exp2_wn_vl"));
  QCOMPARE(margins(ui.exp2_wn_vl), QMargins(5, 5, 17, 0));
  QCOMPARE(ui.exp2_wn_vl->count(), 1);
  QCOMPARE(ui.exp2_wn_vl->itemAt(0)->layout(), ui.horizontalLayout);
  QCOMPARE(ui.horizontalLayout->objectName(), QString("horizontalLayout"));

  QHBoxLayout* h = ui.horizontalLayout;
  QCOMPARE(h->count(), 7);
  // The seven items are five widgets and two spacers; the spacers take places 0 and 3, and the
  // list of places below skips them.
  QVERIFY(h->itemAt(0)->spacerItem() && h->itemAt(3)->spacerItem());
  QCOMPARE(h->itemAt(0)->spacerItem()->sizeHint(), QSize(10, 20));
  QCOMPARE(h->itemAt(0)->spacerItem()->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
  QCOMPARE(h->itemAt(0)->spacerItem()->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
  QCOMPARE(h->itemAt(3)->spacerItem()->sizeHint(), QSize(1, 20));
  QCOMPARE(h->itemAt(3)->spacerItem()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  QCOMPARE(h->itemAt(3)->spacerItem()->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
  const QList<QWidget*> widgets{ui.conn_img_label, ui.conn_description_label, ui.wn_label, ui.worker_node_combo,
                                ui.cloud_worker_help_button};
  const QList<int> at{1, 2, 4, 5, 6};
  const QStringList names{"conn_img_label", "conn_description_label", "wn_label", "worker_node_combo",
                          "cloud_worker_help_button"};
  for (int i = 0; i < widgets.size(); ++i) {
    QCOMPARE(h->itemAt(at[i])->widget(), widgets[i]);
    QCOMPARE(widgets[i]->objectName(), names[i]);
    QCOMPARE(widgets[i]->parentWidget(), row);
  }
  // Returns both directions as a pair, so one comparison covers the horizontal and the vertical
  // policy.
  const auto policy = [](QWidget* w) {
    return std::pair(w->sizePolicy().horizontalPolicy(), w->sizePolicy().verticalPolicy());
  };
  QCOMPARE(policy(ui.conn_img_label), std::pair(QSizePolicy::Fixed, QSizePolicy::Fixed));
  QCOMPARE(policy(ui.conn_description_label), std::pair(QSizePolicy::Preferred, QSizePolicy::Fixed));
  QCOMPARE(policy(ui.wn_label), std::pair(QSizePolicy::Fixed, QSizePolicy::Fixed));
  QCOMPARE(policy(ui.worker_node_combo), std::pair(QSizePolicy::Preferred, QSizePolicy::Fixed));

  QCOMPARE(ui.conn_img_label->text(), QString("conn_img"));
  QCOMPARE(ui.conn_description_label->text(), QString("conn_description"));
  QCOMPARE(ui.wn_label->text(), QString("Cloud Worker"));
  QCOMPARE(ui.worker_node_combo->count(), 0);
  // An empty combo box has no current entry, which Qt reports as index -1. Code reading the chosen
  // worker must be ready for that value.
  QCOMPARE(ui.worker_node_combo->currentIndex(), -1);
  QCOMPARE(ui.worker_node_combo->sizeAdjustPolicy(), QComboBox::AdjustToContents);
  QCOMPARE(ui.cloud_worker_help_button->text(), QString("?"));
  const QString help = QStringLiteral(
      "Cloud Workers are \"on-demand machines\" in the cloud that serve only you. \n\nThey perform advanced "
      "functionality that the Tavrix AI App cannot perform by itself.\n\nYou can use multiple Tavrix AI Cloud "
      "Workers at the same time, and in different sizes too.\n\nCloud Workers dispose of themselves when they are "
      "idle, or you can terminate them manually.");
  QCOMPARE(ui.cloud_worker_help_button->toolTip(), help);

  // Called twice on purpose: the texts must be set and not appended to, and a repeated call must
  // leave the row unchanged.
  ui.retranslateUi(row);
  ui.retranslateUi(row);
  QCOMPARE(ui.cloud_worker_help_button->toolTip(), help);
  QCOMPARE(ui.wn_label->text(), QString("Cloud Worker"));
  QCOMPARE(row->windowTitle(), QString("Form"));

  // A wide row: the icon stays at the left after the gap, the help button 17 pixels from the right edge.
  holder.show();
  // The holder has no layout, so this size is not overridden and the positions can be worked out
  // exactly.
  row->resize(1200, 37);
  // QRect::right is x plus width minus 1, so with a right margin of 17 the last pixel column of
  // the button is 1200 - 17 - 1 = 1182.
  QTRY_COMPARE(ui.cloud_worker_help_button->geometry().right(), 1200 - 17 - 1);
  // A layout may report a spacing of -1, so the value is clamped before it is used as a distance.
  const int gap = qMax(0, ui.horizontalLayout->spacing());
  // The left margin of 5 and the fixed spacer of 10 put the icon at x = 15 at least; the layout's
  // spacing may move it further by one gap.
  QVERIFY(ui.conn_img_label->x() >= 5 + 10 && ui.conn_img_label->x() <= 5 + 10 + gap);
  QVERIFY(ui.conn_description_label->geometry().right() < 1200 / 2);
  QVERIFY(row->isVisible());  // the row stays visible

  // A longer entry widens the combo box.
  const int narrow = ui.worker_node_combo->sizeHint().width();
  // The size hint follows the contents because the combo box uses AdjustToContents, so filling it
  // can shift its neighbours in the row.
  ui.worker_node_combo->addItem("A Cloud Worker with a rather long name, large size");
  QVERIFY(ui.worker_node_combo->sizeHint().width() > narrow);
}

void TestExp2ConnPanel::preview_form() {
  QWidget holder;
  auto* preview = new Exp2PreviewWidget(&holder);
  Ui_ExplorerPreviewForm& ui = *preview->ui;
  QCOMPARE(preview->objectName(), QString("explorer_preview_widget"));
  QCOMPARE(preview->size(), QSize(1026, 698));
  QCOMPARE(preview->windowTitle(), QString());
  QCOMPARE(preview->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  QCOMPARE(preview->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  QVERIFY(preview->autoFillBackground());

  QCOMPARE(preview->layout(), ui.widget_vertical_Layout);
  QCOMPARE(ui.widget_vertical_Layout->objectName(), QString("widget_vertical_Layout"));
  QCOMPARE(margins(ui.widget_vertical_Layout), QMargins(12, 12, 12, 0));
  QCOMPARE(ui.widget_vertical_Layout->spacing(), 0);
  QCOMPARE(ui.widget_vertical_Layout->count(), 1);
  QCOMPARE(ui.widget_vertical_Layout->itemAt(0)->layout(), ui.main_vertical_layout);
  QCOMPARE(ui.main_vertical_layout->objectName(), QString("main_vertical_layout"));
  QCOMPARE(margins(ui.main_vertical_layout), QMargins(0, 0, 0, 0));
  QCOMPARE(ui.main_vertical_layout->spacing(), 0);

  // Listed in layout order, from top to bottom, so the loop checks position, name and parent with
  // the same index.
  const QList<QWidget*> widgets{ui.read_all_columns_check, ui.selected_columns_label, ui.table_view, ui.text_edit,
                                ui.loading_label};
  const QStringList names{"read_all_columns_check", "selected_columns_label", "table_view", "text_edit",
                          "loading_label"};
  QCOMPARE(ui.main_vertical_layout->count(), 5);
  for (int i = 0; i < widgets.size(); ++i) {
    QCOMPARE(ui.main_vertical_layout->itemAt(i)->widget(), widgets[i]);
    QCOMPARE(widgets[i]->objectName(), names[i]);
    QCOMPARE(widgets[i]->parentWidget(), preview);
  }

  QCOMPARE(ui.read_all_columns_check->text(), QString("Read all columns"));
  QVERIFY(ui.read_all_columns_check->isChecked());
  QCOMPARE(ui.selected_columns_label->text(),
           QString("Please select columns below. You can click and drag on column names to select multiple"));
  QVERIFY(ui.selected_columns_label->wordWrap());
  QCOMPARE(ui.selected_columns_label->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
  QCOMPARE(ui.selected_columns_label->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
  QCOMPARE(ui.table_view->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  QCOMPARE(ui.table_view->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  QCOMPARE(ui.table_view->sizeAdjustPolicy(), QAbstractScrollArea::AdjustToContents);
  // The table has no model at first, so code that asks for its model or selection model must bind
  // one beforehand.
  QVERIFY(!ui.table_view->model());
  QCOMPARE(ui.text_edit->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  QCOMPARE(ui.text_edit->minimumSize(), QSize(0, 0));
  QVERIFY(!ui.text_edit->hasMouseTracking());
  QVERIFY(!ui.text_edit->acceptDrops());
  QCOMPARE(ui.text_edit->sizeAdjustPolicy(), QAbstractScrollArea::AdjustToContents);
  QVERIFY(ui.text_edit->toPlainText().isEmpty());
  QVERIFY(!ui.text_edit->isReadOnly());
  QCOMPARE(ui.loading_label->text(), QString("Loading..."));
  QCOMPARE(ui.loading_label->alignment(), Qt::AlignCenter);
  QCOMPARE(ui.loading_label->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

  ui.retranslateUi(preview);
  QCOMPARE(ui.read_all_columns_check->text(), QString("Read all columns"));
  QCOMPARE(ui.loading_label->text(), QString("Loading..."));

  // The pane starts hidden.
  holder.show();
  // The parent is shown and the pane still is not, which means it was hidden explicitly and needs
  // its own show call.
  QVERIFY(!preview->isVisible());
}

// Clicking two column headers leaves both columns selected; rows are 24 pixels high.
void TestExp2ConnPanel::preview_selects_whole_columns() {
  Exp2PreviewWidget preview(nullptr);
  QTableView* table = preview.ui->table_view;
  QCOMPARE(table->selectionMode(), QAbstractItemView::MultiSelection);
  QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectColumns);
  QCOMPARE(table->verticalHeader()->defaultSectionSize(), 24);

  // The view does not take ownership of the model, which is why the test can keep it on the stack.
  QStandardItemModel model(3, 3);
  table->setModel(&model);
  preview.show();
  QVERIFY(QTest::qWaitForWindowExposed(&preview));
  QHeaderView* header = table->horizontalHeader();
  // Mouse events of a header arrive at its viewport, and the position is in viewport coordinates.
  // Five pixels in from the section's left edge avoids the border, where a press would start a
  // resize.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, 5));
  // Skips column 1, so the result cannot come from a single range running from the first click to
  // the second.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 5, 5));
  // selectedColumns lists only columns in which all rows are selected, so a click that selected a
  // single cell would not be counted.
  const QModelIndexList columns = table->selectionModel()->selectedColumns();
  QCOMPARE(columns.size(), 2);
  QCOMPARE(table->rowHeight(0), 24);
}

QTEST_MAIN(TestExp2ConnPanel)
#include "tst_exp2_conn_panel.moc"
