// The explorer pane, region home page and model preview forms: object names, classes, sizes, margins, texts,
// the order of their items and cells, how they lay out when the host grows, and the model preview's two
// translatable texts.
#include <QtTest>
#include <QtWidgets>

#include "forms/common/form_checks.h"
#include "forms/form_classes.h"

namespace {

// These two compare a single policy at a time, so a mismatch names the direction. The stretch and
// height-for-width parts of the size policy are not looked at through them.
QSizePolicy::Policy hpol(const QWidget* w) { return w->sizePolicy().horizontalPolicy(); }
QSizePolicy::Policy vpol(const QWidget* w) { return w->sizePolicy().verticalPolicy(); }

// The style's margins of a widget's own layout, which a form's -1 stands for; a window's may differ.
QMargins default_margins(bool window = false) {
  // A layout whose margins are unset asks the style through its parent widget and reports zero
  // without one, so the probe needs real widgets. The child is not a window, while top is.
  // Declaration order matters too: locals are destroyed in reverse, so layout and child are gone
  // before top would delete its children.
  QWidget top;
  QWidget child(&top);
  QVBoxLayout layout(window ? &top : &child);
  return layout.contentsMargins();
}

// The vertical policy is compared with Minimum for every spacer. A failing check returns from this
// helper, not from the calling test: the failure is recorded and the caller runs on. The first
// check also keeps a null or non-spacer item from being dereferenced below.
void check_spacer(QLayoutItem* item, QSize size, QSizePolicy::Policy h) {
  QVERIFY(item && item->spacerItem());
  QCOMPARE(item->spacerItem()->sizeHint(), size);
  QCOMPARE(item->spacerItem()->sizePolicy().horizontalPolicy(), h);
  QCOMPARE(item->spacerItem()->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
}

// A caption is expected as head + text + tail and compared as a plain string, so each quote and
// space in this markup counts.
const QString BOLD_HEAD = QStringLiteral("<html><head/><body><p><span style=\" font-weight:700;\">");
const QString BOLD_TAIL = QStringLiteral("</span></p></body></html>");

// Answers every lookup of one context with a marked text and records what was asked.
class MarkingTranslator : public QTranslator {
 public:
  QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
    // The lookup is recorded before the context is tested, so the list also holds requests from
    // other contexts. The method is const by its base class, which is why the list is mutable.
    asked << qMakePair(QString::fromUtf8(context), QString::fromUtf8(source));
    // The null string means "no translation here", and Qt then falls back to the source text.
    // Wrapping the context in a QByteArray compares characters rather than pointers.
    if (QByteArray(context) != "exp2_model_preview_widget") return {};
    return QStringLiteral("T:") + QString::fromUtf8(source);
  }
  // The base class counts a translator with no loaded messages as empty, and installTranslator
  // then returns false. This one answers from code and loads nothing, so it has to say it is not
  // empty.
  bool isEmpty() const override { return false; }
  // Qt's own widgets look up texts of their own contexts too.
  QList<QPair<QString, QString>> asked_in(const QString& context) const {
    // Order and repeats are kept, so a text looked up twice in one pass shows up twice and changes
    // the count the test compares.
    QList<QPair<QString, QString>> out;
    for (const auto& pair : asked)
      if (pair.first == context) out << pair;
    return out;
  }
  mutable QList<QPair<QString, QString>> asked;
};

}  // namespace

// Each private slot is run by QtTest, and a slot with a _data twin runs once for each row the twin
// adds. Every test builds its own host and form, so no widget state passes between them and they
// can run in any order. Expected images come from the compiled resources, which is why
// initTestCase has to register those first.
class TestExp2PaneForms : public QObject {
  Q_OBJECT

 private slots:
  // The image bundle is compiled into the application library, which the forms alone do not pull in.
  void initTestCase() { Q_INIT_RESOURCE(tavrix_img); }
  void pane_fields_and_host();
  void pane_layout_items();
  void pane_toggle_button();
  void pane_lays_out_without_gaps();
  void region_home_header();
  void region_home_blocks_data();
  void region_home_blocks();
  void region_home_lays_out_centred();
  void model_preview_cells_data();
  void model_preview_cells();
  void model_preview_fields_and_order();
  void model_preview_translations();
};

// ---- explorer pane ----

void TestExp2PaneForms::pane_fields_and_host() {
  // The host owns the widgets that setupUi creates, and the form struct just points at them. Those
  // pointers are good only while top lives.
  QWidget top;
  Ui_ExplorerForm ui;
  ui.setupUi(&top);
  QCOMPARE(top.objectName(), QString("explorer_widget"));
  QCOMPARE(top.size(), QSize(637, 675));
  QCOMPARE(top.windowTitle(), QString("Form"));
  // Fields and class names are matched by position, so both lists must be changed together:
  // main_splitter is second in the first list and QSplitter second in the other.
  form_checks::check_fields(
      &top,
      {FIELD(explorer_widget_vl), FIELD(main_splitter), FIELD(conn_tree_container), FIELD(conn_tree_container_vl),
       FIELD(conn_right_pane), FIELD(horizontalLayout_2), FIELD(conn_left_pane_controller_button),
       FIELD(conn_container), FIELD(conn_container_default_widget), FIELD(conn_container_vl),
       FIELD(please_select_label)},
      {"QVBoxLayout", "QSplitter", "QWidget", "QVBoxLayout", "QWidget", "QHBoxLayout", "QToolButton", "QStackedWidget",
       "QWidget", "QVBoxLayout", "QLabel"});
  // The three texts are fixed: retranslateUi leaves them.
  top.setWindowTitle("changed");
  ui.please_select_label->setText("changed");
  ui.conn_left_pane_controller_button->setToolTip("changed");
  // Changing the texts first is what gives this call meaning: if it wrote the same English texts
  // again, comparing with the originals would not show it.
  ui.retranslateUi(&top);
  QCOMPARE(top.windowTitle(), QString("changed"));
  QCOMPARE(ui.please_select_label->text(), QString("changed"));
  QCOMPARE(ui.conn_left_pane_controller_button->toolTip(), QString("changed"));
}

void TestExp2PaneForms::pane_layout_items() {
  QWidget top;
  Ui_ExplorerForm ui;
  ui.setupUi(&top);
  // The checks here compare pointers, so they prove that the very object named by the field sits
  // in that place, not just one of the same class.
  QCOMPARE(top.layout(), ui.explorer_widget_vl);
  QCOMPARE(ui.explorer_widget_vl->count(), 1);
  QCOMPARE(ui.explorer_widget_vl->itemAt(0)->widget(), ui.main_splitter);

  QCOMPARE(ui.main_splitter->orientation(), Qt::Horizontal);
  QCOMPARE(ui.main_splitter->count(), 2);
  QCOMPARE(ui.main_splitter->widget(0), ui.conn_tree_container);
  QCOMPARE(ui.main_splitter->widget(1), ui.conn_right_pane);
  QCOMPARE(hpol(ui.conn_tree_container), QSizePolicy::Expanding);
  QCOMPARE(vpol(ui.conn_tree_container), QSizePolicy::Expanding);
  QCOMPARE(ui.conn_tree_container->minimumSize(), QSize(50, 0));
  QCOMPARE(ui.conn_tree_container->layout(), ui.conn_tree_container_vl);
  QCOMPARE(ui.conn_tree_container_vl->count(), 0);
  QCOMPARE(hpol(ui.conn_right_pane), QSizePolicy::Preferred);

  QCOMPARE(ui.conn_right_pane->layout(), ui.horizontalLayout_2);
  QCOMPARE(ui.horizontalLayout_2->count(), 2);
  QCOMPARE(ui.horizontalLayout_2->itemAt(0)->widget(), ui.conn_left_pane_controller_button);
  // Without an alignment, a widget that has reached its maximum size is centred in its cell.
  // AlignTop keeps the 147 pixel high button at the top edge of a taller pane.
  QCOMPARE(ui.horizontalLayout_2->itemAt(0)->alignment(), Qt::AlignTop);
  QCOMPARE(ui.horizontalLayout_2->itemAt(1)->widget(), ui.conn_container);
  // An empty alignment lets the item fill its whole cell, which is how the stack gets all the
  // width and height the button leaves.
  QCOMPARE(ui.horizontalLayout_2->itemAt(1)->alignment(), Qt::Alignment());
  QCOMPARE(ui.horizontalLayout_2->stretch(0), 0);
  QCOMPARE(ui.horizontalLayout_2->stretch(1), 0);

  // One page, the default one, current and owned by the stack.
  QCOMPARE(ui.conn_container->count(), 1);
  QCOMPARE(ui.conn_container->currentIndex(), 0);
  QCOMPARE(ui.conn_container->currentWidget(), ui.conn_container_default_widget);
  QCOMPARE(ui.conn_container_default_widget->parentWidget(), ui.conn_container);
  QCOMPARE(ui.conn_container_default_widget->layout(), ui.conn_container_vl);
  QCOMPARE(ui.conn_container_vl->count(), 1);
  QCOMPARE(ui.conn_container_vl->itemAt(0)->widget(), ui.please_select_label);
  // The label's Fixed policies and this centring go together: it stays at its hinted size in the
  // middle of the page, as pane_lays_out_without_gaps measures.
  QCOMPARE(ui.conn_container_vl->itemAt(0)->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
  QCOMPARE(ui.please_select_label->text(), QString("Please select a connection"));
  QCOMPARE(hpol(ui.please_select_label), QSizePolicy::Fixed);
  QCOMPARE(vpol(ui.please_select_label), QSizePolicy::Fixed);

  // The casts give the braced list one element type. With QVBoxLayout and QHBoxLayout pointers
  // mixed, the loop could not deduce it.
  for (QBoxLayout* layout :
       {static_cast<QBoxLayout*>(ui.explorer_widget_vl), static_cast<QBoxLayout*>(ui.conn_tree_container_vl),
        static_cast<QBoxLayout*>(ui.horizontalLayout_2), static_cast<QBoxLayout*>(ui.conn_container_vl)}) {
    QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(layout->spacing(), 0);
  }
}

void TestExp2PaneForms::pane_toggle_button() {
  QWidget top;
  Ui_ExplorerForm ui;
  ui.setupUi(&top);
  QToolButton* button = ui.conn_left_pane_controller_button;
  // Equal minimum and maximum pin the button to 16 x 147. The icon size is the same, and the style
  // sheet checked below removes border and padding, so the picture can cover the whole button.
  QCOMPARE(button->minimumSize(), QSize(16, 147));
  QCOMPARE(button->maximumSize(), QSize(16, 147));
  QCOMPARE(button->iconSize(), QSize(16, 147));
  QVERIFY(button->font().kerning());
  // Kerning is on in a default font, so the check above would pass even if the form set nothing.
  // The resolve mask tells that it was set explicitly.
  QVERIFY(button->font().resolveMask() & QFont::KerningResolved);
  QCOMPARE(button->toolTip(), QString("Show / Hide Connections"));
  QCOMPARE(button->styleSheet(), QString("border: none; padding: 0px; margin: 0px;"));
  QVERIFY(button->text().isEmpty());
  QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
  QVERIFY(!button->autoRaise());
  QCOMPARE(button->arrowType(), Qt::NoArrow);
  QVERIFY(!button->icon().isNull());
  const QImage expected = QPixmap(":/rc/img/other/exp_divider_light_right.png").toImage();
  // A missing resource gives a null image, and two null images compare equal. This check keeps the
  // comparison below from passing on nothing. Asking the icon for the image's own size avoids
  // scaling.
  QVERIFY(!expected.isNull());
  QCOMPARE(button->icon().pixmap(expected.size()).toImage(), expected);
}

// The button keeps its size at the top left of the right pane; the stack takes the rest; no gaps anywhere.
void TestExp2PaneForms::pane_lays_out_without_gaps() {
  QWidget top;
  Ui_ExplorerForm ui;
  ui.setupUi(&top);
  top.resize(700, 500);
  top.show();
  // Child geometries are settled once the window is shown and its layouts have run, so nothing is
  // measured before this point.
  QVERIFY(QTest::qWaitForWindowExposed(&top));
  QCOMPARE(ui.main_splitter->geometry(), QRect(0, 0, 700, 500));
  QCOMPARE(ui.conn_left_pane_controller_button->geometry(), QRect(0, 0, 16, 147));
  const QWidget* pane = ui.conn_right_pane;
  // The splitter decides how wide the pane is, so its width is read rather than assumed. A pane
  // 400 wide, for example, must give the stack x = 16 and width 384.
  QCOMPARE(ui.conn_container->geometry(), QRect(16, 0, pane->width() - 16, pane->height()));
  QCOMPARE(ui.conn_container_default_widget->size(), ui.conn_container->size());
  const QRect label = ui.please_select_label->geometry();
  // QRect::center rounds down, hence the tolerance of one pixel. In a stack 400 wide, a label 100
  // wide at x = 150 ends at 249, so its centre is 199 against 200. The label's coordinates belong
  // to the default page, which was just shown to be as large as the stack.
  QVERIFY(qAbs(label.center().x() - ui.conn_container->width() / 2) <= 1);
  QVERIFY(qAbs(label.center().y() - ui.conn_container->height() / 2) <= 1);
}

// ---- region home page ----

void TestExp2PaneForms::region_home_header() {
  QWidget top;
  Ui_ExplorerRegionHomeForm ui;
  ui.setupUi(&top);
  QCOMPARE(top.objectName(), QString("explorer_region_home_widget"));
  QCOMPARE(top.size(), QSize(1208, 813));
  QCOMPARE(top.windowTitle(), QString("Form"));
  QCOMPARE(hpol(&top), QSizePolicy::Preferred);
  form_checks::check_fields(&top,
                            {FIELD(verticalLayout), FIELD(widget_2), FIELD(verticalLayout_2), FIELD(horizontalWidget_3),
                             FIELD(horizontalLayout_9), FIELD(region_icon_label), FIELD(region_name_label)},
                            {"QVBoxLayout", "QWidget", "QVBoxLayout", "QWidget", "QHBoxLayout", "QLabel", "QLabel"});
  // Margins the form leaves to the style differ between platforms. The expected values below mix
  // fixed numbers with these defaults, as in the column's 70, 12 and 200 with a default bottom.
  const QMargins d = default_margins();
  QCOMPARE(top.layout(), ui.verticalLayout);
  QCOMPARE(ui.verticalLayout->count(), 1);
  QCOMPARE(ui.verticalLayout->itemAt(0)->widget(), ui.widget_2);
  QCOMPARE(ui.verticalLayout->itemAt(0)->alignment(), Qt::AlignHCenter | Qt::AlignTop);
  QCOMPARE(hpol(ui.widget_2), QSizePolicy::Preferred);
  QCOMPARE(vpol(ui.widget_2), QSizePolicy::Preferred);
  QCOMPARE(ui.widget_2->layout(), ui.verticalLayout_2);
  QCOMPARE(ui.verticalLayout_2->contentsMargins(), QMargins(70, 12, 200, d.bottom()));
  // The column: header, then the three blocks, each centred.
  const QList<QWidget*> column = {ui.horizontalWidget_3, ui.conections_widget, ui.cloud_workers_widget,
                                  ui.models_widget};
  QCOMPARE(ui.verticalLayout_2->count(), column.size());
  for (int i = 0; i < column.size(); ++i) {
    QCOMPARE(ui.verticalLayout_2->itemAt(i)->widget(), column[i]);
    QCOMPARE(ui.verticalLayout_2->itemAt(i)->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    QCOMPARE(column[i]->parentWidget(), ui.widget_2);
  }

  QCOMPARE(hpol(ui.horizontalWidget_3), QSizePolicy::Preferred);
  QCOMPARE(vpol(ui.horizontalWidget_3), QSizePolicy::Fixed);
  QCOMPARE(ui.horizontalWidget_3->minimumSize(), QSize(0, 100));
  QCOMPARE(ui.horizontalWidget_3->layout(), ui.horizontalLayout_9);
  QCOMPARE(ui.horizontalLayout_9->contentsMargins(), QMargins(12, d.top(), d.right(), d.bottom()));
  QCOMPARE(ui.horizontalLayout_9->count(), 3);
  QCOMPARE(ui.horizontalLayout_9->itemAt(0)->widget(), ui.region_icon_label);
  check_spacer(ui.horizontalLayout_9->itemAt(1), QSize(5, 10), QSizePolicy::Fixed);
  QCOMPARE(ui.horizontalLayout_9->itemAt(2)->widget(), ui.region_name_label);
  QCOMPARE(hpol(ui.region_icon_label), QSizePolicy::Fixed);
  QCOMPARE(vpol(ui.region_icon_label), QSizePolicy::Fixed);
  QVERIFY(ui.region_icon_label->text().isEmpty());
  QCOMPARE(ui.region_icon_label->pixmap().toImage(), QPixmap(":/rc/img/tavrix_50_50.png").toImage());
  QVERIFY(!ui.region_icon_label->pixmap().isNull());
  QCOMPARE(hpol(ui.region_name_label), QSizePolicy::Preferred);
  QCOMPARE(vpol(ui.region_name_label), QSizePolicy::Fixed);
  QCOMPARE(ui.region_name_label->text(), QString("Local Tavrix AI Service (Worldwide)"));
  QVERIFY(ui.region_name_label->font().bold());
  // The size must equal the application's default font size, so boldness is what sets the name
  // apart, not a larger font.
  QCOMPARE(ui.region_name_label->font().pointSize(), QFont().pointSize());
  QCOMPARE(ui.region_name_label->alignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);

  ui.retranslateUi(&top);
  QCOMPARE(ui.region_name_label->text(), QString("Local Tavrix AI Service (Worldwide)"));
}

void TestExp2PaneForms::region_home_blocks_data() {
  // The block table: names by role, then image, description, caption and icon.
  QTest::addColumn<int>("index");
  // region_home_blocks reads this list by position, from names[0] for the block to names[9] for
  // its button. A name put in the wrong place is looked up as the wrong class or compared with the
  // wrong layout slot.
  QTest::addColumn<QStringList>("names");  // B, LB, S, R, LR, I, T, F, LF, N
  QTest::addColumn<QString>("image");
  QTest::addColumn<QString>("description");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("icon");
  QTest::newRow("connections")
      << 1
      << QStringList{"conections_widget",
                     "verticalLayout_3",
                     "line_3",
                     "horizontalWidget",
                     "horizontalLayout",
                     "label_15",
                     "label_5",
                     "new_connection_push_button_frame",
                     "horizontalLayout_3",
                     "new_connection_push_button"}
      << ":/rc/img/explorer_types/database.png"
      << "<html><head/><body><p><span style=\" font-weight:600;\">Connections:</span></p><p>You can connect to Data "
         "Lakes, Data Warehouses and Databases.</p></body></html>"
      << " New Connection"
      << ":/rc/img/toolbar/add_connection.png";
  QTest::newRow("cloud workers")
      << 2
      << QStringList{"cloud_workers_widget",
                     "verticalLayout_4",
                     "line",
                     "widget_6",
                     "horizontalLayout_6",
                     "label_6",
                     "label_7",
                     "new_worker_push_button_frame",
                     "horizontalLayout_4",
                     "new_worker_push_button"}
      << ":/rc/img/toolbar/cloud.png"
      << "<html><head/><body><p><span style=\" font-weight:600;\">Cloud Workers:</span></p><p>You can create Cloud "
         "Workers for AutoML and more.</p></body></html>"
      << " New Worker"
      << ":/rc/img/toolbar/launch.png";
  QTest::newRow("models") << 3
                          << QStringList{"models_widget",
                                         "verticalLayout_5",
                                         "line_2",
                                         "widget_7",
                                         "horizontalLayout_7",
                                         "label_4",
                                         "label_8",
                                         "view_models_push_button_frame",
                                         "horizontalLayout_5",
                                         "view_models_push_button"}
                          << ":/rc/img/toolbar/model.png"
                          << "<html><head/><body><p><span style=\" font-weight:600;\">Models:</span></p><p>You can "
                             "make predictions using AI models.</p></body></html>"
                          << " View Models"
                          << ":/rc/img/toolbar/model.png";
}

void TestExp2PaneForms::region_home_blocks() {
  QFETCH(int, index);
  QFETCH(QStringList, names);
  QFETCH(QString, image);
  QFETCH(QString, description);
  QFETCH(QString, caption);
  QFETCH(QString, icon);
  QWidget top;
  Ui_ExplorerRegionHomeForm ui;
  ui.setupUi(&top);
  const QMargins d = default_margins();
  // findChild needs both the object name and the class to match and returns null otherwise. A
  // renamed or retyped widget is therefore caught by the check after the lookups, before any
  // pointer is used.
  auto* block = top.findChild<QWidget*>(names[0]);
  auto* block_layout = top.findChild<QVBoxLayout*>(names[1]);
  auto* line = top.findChild<QFrame*>(names[2]);
  auto* row = top.findChild<QWidget*>(names[3]);
  auto* row_layout = top.findChild<QHBoxLayout*>(names[4]);
  auto* image_label = top.findChild<QLabel*>(names[5]);
  auto* text_label = top.findChild<QLabel*>(names[6]);
  auto* frame = top.findChild<QFrame*>(names[7]);
  auto* frame_layout = top.findChild<QHBoxLayout*>(names[8]);
  auto* button = top.findChild<QPushButton*>(names[9]);
  QVERIFY(block && block_layout && line && row && row_layout && image_label && text_label && frame && frame_layout &&
          button);

  // This ties the row to its place in the column; the rest of the test would pass with the blocks
  // in a different order.
  QCOMPARE(ui.verticalLayout_2->itemAt(index)->widget(), block);
  QCOMPARE(hpol(block), QSizePolicy::Fixed);
  QCOMPARE(vpol(block), QSizePolicy::Fixed);
  QCOMPARE(block->layout(), block_layout);
  QCOMPARE(block_layout->contentsMargins(), d);
  QCOMPARE(block_layout->count(), 2);
  QCOMPARE(block_layout->itemAt(0)->widget(), line);
  QCOMPARE(block_layout->itemAt(1)->widget(), row);
  QCOMPARE(line->frameShape(), QFrame::HLine);
  QCOMPARE(line->frameShadow(), QFrame::Sunken);

  QCOMPARE(hpol(row), QSizePolicy::Fixed);
  QCOMPARE(vpol(row), QSizePolicy::Fixed);
  QCOMPARE(row->minimumSize(), QSize(0, 100));
  QCOMPARE(row->layout(), row_layout);
  QCOMPARE(row_layout->contentsMargins(), QMargins(40, d.top(), 30, d.bottom()));
  QCOMPARE(row_layout->count(), 4);
  QCOMPARE(row_layout->itemAt(0)->widget(), image_label);
  check_spacer(row_layout->itemAt(1), QSize(18, 10), QSizePolicy::Fixed);
  QCOMPARE(row_layout->itemAt(2)->widget(), text_label);
  QCOMPARE(row_layout->itemAt(3)->widget(), frame);

  QCOMPARE(hpol(image_label), QSizePolicy::Fixed);
  QVERIFY(image_label->text().isEmpty());
  // With scaling off, the picture is drawn at its own size and is not stretched to the label.
  QVERIFY(!image_label->hasScaledContents());
  QVERIFY(!image_label->pixmap().isNull());
  QCOMPARE(image_label->pixmap().toImage(), QPixmap(image).toImage());

  QCOMPARE(hpol(text_label), QSizePolicy::Fixed);
  // Minimum and maximum width are both 200 while the height has no upper limit, so with word wrap
  // a longer description grows downwards and the three text columns stay equally wide.
  QCOMPARE(text_label->minimumSize(), QSize(200, 0));
  QCOMPARE(text_label->maximumSize(), QSize(200, QWIDGETSIZE_MAX));
  QCOMPARE(text_label->text(), description);
  QCOMPARE(text_label->textFormat(), Qt::AutoText);
  // In AutoText mode the label shows markup only if this function recognises it. If it did not,
  // the user would see the tags as text.
  QVERIFY(Qt::mightBeRichText(text_label->text()));
  QVERIFY(text_label->wordWrap());

  QCOMPARE(hpol(frame), QSizePolicy::Fixed);
  QCOMPARE(vpol(frame), QSizePolicy::Fixed);
  QCOMPARE(frame->frameShape(), QFrame::NoFrame);
  QCOMPARE(frame->layout(), frame_layout);
  QCOMPARE(frame_layout->count(), 2);
  check_spacer(frame_layout->itemAt(0), QSize(40, 20), QSizePolicy::Fixed);
  QCOMPARE(frame_layout->itemAt(1)->widget(), button);

  QCOMPARE(hpol(button), QSizePolicy::Fixed);
  QCOMPARE(button->minimumSize(), QSize(180, 70));
  QCOMPARE(button->maximumSize(), QSize(180, 70));
  QCOMPARE(button->text(), caption);
  QCOMPARE(button->iconSize(), QSize(30, 30));
  const QImage expected = QPixmap(icon).toImage();
  QVERIFY(!expected.isNull());
  QCOMPARE(button->icon().pixmap(expected.size()).toImage(), expected);
  QVERIFY(button->isEnabled());

  // No translator is installed here, so the texts must read the same after this call, whether or
  // not it writes them again.
  ui.retranslateUi(&top);
  QCOMPARE(text_label->text(), description);
  QCOMPARE(button->text(), caption);
}

// The column stays at the top, centred; buttons and descriptions keep their widths; hiding the Models block
// leaves the two others where they were.
void TestExp2PaneForms::region_home_lays_out_centred() {
  QWidget top;
  Ui_ExplorerRegionHomeForm ui;
  ui.setupUi(&top);
  top.resize(1600, 1000);
  top.show();
  QVERIFY(QTest::qWaitForWindowExposed(&top));
  const QMargins outer = ui.verticalLayout->contentsMargins();
  QCOMPARE(ui.widget_2->y(), outer.top());
  // The expected centre is that of the area inside the outer margins. With margins of 9 on both
  // sides it is 9 + (1600 - 18) / 2 = 800; unequal margins would move it.
  QVERIFY(qAbs(ui.widget_2->geometry().center().x() - (outer.left() + (1600 - outer.left() - outer.right()) / 2)) <= 1);
  QCOMPARE(ui.widget_2->height(), ui.widget_2->sizeHint().height());
  // The column must end well above the lower edge, which shows that spare height is left below it
  // and not spread between the blocks. With a bottom margin of 9 the limit is 1000 - 9 - 100 =
  // 891.
  QVERIFY(ui.widget_2->geometry().bottom() < top.height() - outer.bottom() - 100);
  for (QPushButton* b : {ui.new_connection_push_button, ui.new_worker_push_button, ui.view_models_push_button})
    QCOMPARE(b->size(), QSize(180, 70));
  for (QLabel* l : {ui.label_5, ui.label_7, ui.label_8}) QCOMPARE(l->width(), 200);
  for (QWidget* r : {ui.horizontalWidget_3, ui.horizontalWidget, ui.widget_6, ui.widget_7}) QVERIFY(r->height() >= 100);

  // Copies are taken before the hide. Afterwards the sizes must match them, and the connections
  // block must still be above the workers block.
  const QRect connections = ui.conections_widget->geometry();
  const QRect workers = ui.cloud_workers_widget->geometry();
  ui.models_widget->hide();
  // Hiding a widget only posts a request for a new layout. Running the event loop carries it out,
  // so the sizes read below are the new ones.
  QCoreApplication::processEvents();
  QVERIFY(!ui.line_2->isVisible());
  QCOMPARE(ui.conections_widget->size(), connections.size());
  QCOMPARE(ui.cloud_workers_widget->size(), workers.size());
  QVERIFY(ui.conections_widget->y() < ui.cloud_workers_widget->y());
}

// ---- model preview ----

void TestExp2PaneForms::model_preview_cells_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<int>("column");
  QTest::addColumn<QString>("name");  // empty: an empty cell; "spacer:<policy>" a 40 x 20 spacer
  QTest::addColumn<QString>("text");
  // The place in this table is the place in the grid. Each row is three groups of caption, value
  // and gap, with an empty string where the form puts nothing.
  const QStringList names[3] = {
      {"label_2", "model_version_combo", "spacer:fixed", "label_7", "technique_value_label", "spacer:fixed", "label_5",
       "inputs_value_label", "spacer:expanding"},
      {"label", "model_name_value_label", "", "label_6", "algoritm_value_label", "", "label_3", "target_value_label",
       ""},
      {"label_4", "build_date_value_label", "", "label_8", "score_value_label", "", "", "", ""},
  };
  const QHash<QString, QString> captions = {{"label_2", "Model Version:"}, {"label_7", "Technique: "},
                                            {"label_5", "Input:"},         {"label", "Model Name:"},
                                            {"label_6", "Algoritm:"},      {"label_3", "Objective:"},
                                            {"label_4", "Creation Date:"}, {"label_8", "Score:"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 9; ++c) {
      const QString& name = names[r][c];
      QString text;
      // Captions get the bold markup and value labels the placeholder text. For the combo, the
      // spacers and the empty cells the text stays empty and is not compared. Cell 0,0 is label_2,
      // so it expects head + "Model Version:" + tail.
      if (captions.contains(name))
        text = BOLD_HEAD + captions[name] + BOLD_TAIL;
      else if (name.endsWith("_value_label"))
        text = "TextLabel";
      // Row and column lead the tag because names repeat: the fixed spacer occurs twice and the
      // empty name several times. The loops add 3 x 9 = 27 rows.
      QTest::newRow(qPrintable(QStringLiteral("%1,%2 %3").arg(r).arg(c).arg(name))) << r << c << name << text;
    }
}

void TestExp2PaneForms::model_preview_cells() {
  QFETCH(int, row);
  QFETCH(int, column);
  QFETCH(QString, name);
  QFETCH(QString, text);
  QWidget top;
  Ui_ExplorerModelPreviewForm ui;
  ui.setupUi(&top);
  QCOMPARE(ui.gridLayout->rowCount(), 3);
  QCOMPARE(ui.gridLayout->columnCount(), 9);
  QLayoutItem* item = ui.gridLayout->itemAtPosition(row, column);
  // An empty name is a claim too: the grid must have no item there at all, not even a spacer.
  if (name.isEmpty()) {
    QVERIFY(!item);
    return;
  }
  QVERIFY(item);
  const int index = ui.gridLayout->indexOf(item);
  // The start values fit no real cell, so the comparison fails if the call writes nothing.
  int r = -1, c = -1, rs = 0, cs = 0;
  ui.gridLayout->getItemPosition(index, &r, &c, &rs, &cs);
  // itemAtPosition also finds an item that merely spans into the cell. Comparing the start cell
  // and the 1 x 1 span rules that out. The round brackets keep the commas in the braces from
  // splitting the macro's arguments.
  QCOMPARE(QList<int>({r, c, rs, cs}), QList<int>({row, column, 1, 1}));
  if (name.startsWith("spacer:")) {
    check_spacer(item, QSize(40, 20), name == "spacer:fixed" ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    return;
  }
  QVERIFY(item->widget());
  QCOMPARE(item->widget()->objectName(), name);
  QCOMPARE(item->widget()->parentWidget(), &top);
  if (auto* label = qobject_cast<QLabel*>(item->widget())) QCOMPARE(label->text(), text);
}

void TestExp2PaneForms::model_preview_fields_and_order() {
  QWidget top;
  Ui_ExplorerModelPreviewForm ui;
  ui.setupUi(&top);
  QCOMPARE(top.objectName(), QString("exp2_model_preview_widget"));
  QCOMPARE(top.size(), QSize(721, 98));
  QCOMPARE(top.windowTitle(), QString("Form"));
  QCOMPARE(top.layout(), ui.gridLayout);
  QCOMPARE(ui.gridLayout->objectName(), QString("gridLayout"));
  // This grid sits directly on the host, which is a window, so the window variant of the margins
  // applies.
  const QMargins d = default_margins(true);
  QCOMPARE(ui.gridLayout->contentsMargins(), QMargins(24, d.top(), d.right(), 8));

  // Created in this order, so they are the host's children in this order.
  const QStringList order = {"label_4",
                             "model_name_value_label",
                             "inputs_value_label",
                             "label_2",
                             "target_value_label",
                             "label_8",
                             "build_date_value_label",
                             "label_7",
                             "label_5",
                             "label_3",
                             "technique_value_label",
                             "label",
                             "score_value_label",
                             "label_6",
                             "algoritm_value_label",
                             "model_version_combo"};
  QStringList children;
  // The grid layout is a child object of the host as well, so non-widgets are skipped. The order
  // is that of creation and differs from the grid order: label_4 comes first here but sits in the
  // last grid row.
  for (QObject* child : top.children())
    if (child->isWidgetType()) children << child->objectName();
  QCOMPARE(children, order);

  QCOMPARE(hpol(ui.inputs_value_label), QSizePolicy::Preferred);
  QCOMPARE(vpol(ui.inputs_value_label), QSizePolicy::Preferred);
  QVERIFY(!ui.inputs_value_label->wordWrap());
  // The other labels must keep what a fresh QLabel has. Here whole policies are compared, not just
  // the two directions.
  for (QLabel* l : top.findChildren<QLabel*>()) {
    if (l == ui.inputs_value_label) continue;
    QCOMPARE(l->sizePolicy(), QLabel().sizePolicy());
    QCOMPARE(l->minimumSize(), QSize(0, 0));
  }
  QComboBox* combo = ui.model_version_combo;
  QCOMPARE(hpol(combo), QSizePolicy::Fixed);
  QCOMPARE(vpol(combo), QSizePolicy::Fixed);
  QCOMPARE(combo->minimumSize(), QSize(150, 0));
  QCOMPARE(combo->count(), 0);
  QCOMPARE(combo->currentIndex(), -1);
  QVERIFY(combo->currentText().isEmpty());

  // A wider host gives its extra width to the last column only.
  top.resize(1400, 98);
  top.show();
  QVERIFY(QTest::qWaitForWindowExposed(&top));
  // The Fixed policy holds the combo at its hint, but never below the minimum of 150: a hint of 90
  // gives 150 and a hint of 170 gives 170.
  QCOMPARE(combo->width(), qMax(150, combo->sizeHint().width()));
  QCOMPARE(ui.gridLayout->cellRect(0, 2).width(), 40);
  QCOMPARE(ui.gridLayout->cellRect(0, 5).width(), 40);
  // The one expanding spacer is in column 8, so the extra width gathers there while the fixed
  // spacers in columns 2 and 5 stay at 40.
  QVERIFY(ui.gridLayout->cellRect(0, 8).width() > 400);
}

// Only the title and the "Model Version:" caption go through translation, in the preview's context.
void TestExp2PaneForms::model_preview_translations() {
  MarkingTranslator translator;
  // The translator has to be in place before setupUi, since the texts are looked up during that
  // call.
  QVERIFY(QCoreApplication::installTranslator(&translator));
  QWidget top;
  Ui_ExplorerModelPreviewForm ui;
  ui.setupUi(&top);
  // The lookup key is the whole marked-up string, not the bare caption, so the "T:" mark lands
  // before the opening html tag.
  const QString version = BOLD_HEAD + "Model Version:" + BOLD_TAIL;
  QCOMPARE(top.windowTitle(), QString("T:Form"));
  QCOMPARE(ui.label_2->text(), "T:" + version);
  QCOMPARE(ui.label->text(), BOLD_HEAD + "Model Name:" + BOLD_TAIL);
  QCOMPARE(ui.model_name_value_label->text(), QString("TextLabel"));
  QList<QPair<QString, QString>> expected = {{"exp2_model_preview_widget", "Form"},
                                             {"exp2_model_preview_widget", version}};
  QList<QPair<QString, QString>> asked = translator.asked_in("exp2_model_preview_widget");
  // Both lists are sorted because the order of lookups does not matter. Their number does: a third
  // lookup in this context, or a repeated one, makes the lists differ.
  std::sort(asked.begin(), asked.end());
  std::sort(expected.begin(), expected.end());
  QCOMPARE(asked, expected);

  // Re-translating applies the two again and nothing else.
  translator.asked.clear();
  // This caption is set by setupUi alone, so a value changed by hand has to survive the next call.
  ui.label_7->setText("kept");
  ui.retranslateUi(&top);
  QCOMPARE(translator.asked_in("exp2_model_preview_widget").size(), 2);
  QCOMPARE(ui.label_7->text(), QString("kept"));
  // The host is a plain QWidget that does not refresh its texts when the language changes, so
  // retranslateUi is called by hand. With no translator left, the lookups fall back to the source
  // texts and the "T:" marks disappear.
  QCoreApplication::removeTranslator(&translator);
  ui.retranslateUi(&top);
  QCOMPARE(top.windowTitle(), QString("Form"));
  QCOMPARE(ui.label_2->text(), version);
}

// The generated main creates the application object that widgets need before the slots run. The
// class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(TestExp2PaneForms)
#include "tst_exp2_pane_forms.moc"
