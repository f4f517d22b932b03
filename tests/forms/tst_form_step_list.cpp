// The steps form and the text view/edit form: what their controllers reach by name, the row under the list,
// texts, sizes, modality and the OK / Cancel wiring.
#include <QtTest>
#include <QtWidgets>
#include <memory>

#include "forms/form_classes.h"

namespace {

// One built form with its type erased, so that the same test can walk either form. Members are
// destroyed in reverse order, so the form struct goes before the dialog that owns the widgets. The
// raw pointers are valid only while dlg lives.
struct Built {
  std::unique_ptr<QDialog> dlg;
  // A shared_ptr<void> made from a typed one keeps the right deleter, so the struct is destroyed
  // properly although its type is gone.
  std::shared_ptr<void> ui;
  QList<QPair<QString, QObject*>> fields;  // form field -> object it holds
  QLayout* button_row = nullptr;
  QDialogButtonBox* box = nullptr;
};

// Expands against a local named ui, so it works only inside the branches of build().
// FIELD(buttonBox) gives the pair "buttonBox" and ui->buttonBox, which ties the expected object
// name to the field's own spelling.
#define FIELD(x) qMakePair(QStringLiteral(#x), static_cast<QObject*>(ui->x))

// Each branch needs its own typed ui for FIELD and stores it untyped at the end. Any name other
// than "step_list" builds the text form, so a misspelt name is not reported here.
Built build(const QString& form) {
  Built b;
  b.dlg = std::make_unique<QDialog>();
  if (form == "step_list") {
    auto ui = std::make_shared<Ui_StepListForm>();
    ui->setupUi(b.dlg.get());
    b.fields = {FIELD(verticalLayout),   FIELD(stepsListWidget),        FIELD(horizontalLayout),
                FIELD(removeStep),       FIELD(removeAllSteps),         FIELD(viewEditStepPushButton),
                FIELD(editDPPushButton), FIELD(showDPErrorsPushButton), FIELD(buttonBox)};
    b.button_row = ui->horizontalLayout;
    b.box = ui->buttonBox;
    b.ui = ui;
  } else {
    auto ui = std::make_shared<Ui_FlexEditForm>();
    ui->setupUi(b.dlg.get());
    b.fields = {FIELD(verticalLayout),  FIELD(mainPlainTextEdit), FIELD(horizontalLayout),
                FIELD(firstPushButton), FIELD(secondPushButton),  FIELD(buttonBox)};
    b.button_row = ui->horizontalLayout;
    b.box = ui->buttonBox;
    b.ui = ui;
  }
  return b;
}

#undef FIELD

// Turns the row into texts in layout order. The button box is one item, shown as "<box>", so its
// inner buttons are not listed; a spacer has a null widget and comes out as "<other>".
QStringList row_texts(QLayout* row) {
  QStringList out;
  for (int i = 0; i < row->count(); ++i) {
    QWidget* w = row->itemAt(i)->widget();
    if (auto* b = qobject_cast<QPushButton*>(w))
      out << b->text();
    else if (qobject_cast<QDialogButtonBox*>(w))
      out << "<box>";
    else
      out << "<other>";
  }
  return out;
}

}  // namespace

class TestFormStepList : public QObject {
  Q_OBJECT

 private slots:
  void builds_named_tree_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("object_name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("app_modal");
    QTest::addColumn<QStringList>("row");
    QTest::newRow("steps") << "step_list"
                           << "StepsDialog"
                           << "Steps" << QSize(986, 643) << true << QStringList{"Remove Step",
                                                                                "Remove all",
                                                                                "Edit Step",
                                                                                "Manually edit detected steps",
                                                                                "Show Errors / Warnings",
                                                                                "<box>"};
    QTest::newRow("text view and edit") << "flex_edit"
                                        << "FlexEditDialog"
                                        << "Dialog" << QSize(678, 384) << false
                                        << QStringList{"first", "second", "<box>"};
  }
  void builds_named_tree() {
    QFETCH(QString, form);
    QFETCH(QString, object_name);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    QFETCH(bool, app_modal);
    QFETCH(QStringList, row);
    Built b = build(form);
    QCOMPARE(b.dlg->objectName(), object_name);
    QCOMPARE(b.dlg->windowTitle(), title);
    QCOMPARE(b.dlg->size(), size);
    // Compares two booleans, so the false row only rules out application modality; it does not
    // tell window modal from non-modal.
    QCOMPARE(b.dlg->windowModality() == Qt::ApplicationModal, app_modal);
    for (const auto& [field, obj] : b.fields) {
      QVERIFY2(obj, qPrintable(field));
      QCOMPARE(obj->objectName(), field);
      // Finding the same object by name shows that it sits in the dialog's tree and that no
      // namesake is found ahead of it.
      QCOMPARE(b.dlg->findChild<QObject*>(field), obj);
    }
    QCOMPARE(row_texts(b.button_row), row);
    QCOMPARE(b.box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // OK accepts and Cancel rejects.
    b.box->button(QDialogButtonBox::Ok)->click();
    // A new dialog's result is already Rejected (0), so OK is clicked first; the later change back
    // to Rejected then proves that Cancel is wired.
    QCOMPARE(b.dlg->result(), int(QDialog::Accepted));
    b.box->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(b.dlg->result(), int(QDialog::Rejected));
  }

  void steps_form_details() {
    Built b = build("step_list");
    // The cast is valid only because "step_list" made build() store this very type; the two have
    // to change together.
    auto* ui = static_cast<Ui_StepListForm*>(b.ui.get());
    QCOMPARE(ui->stepsListWidget->iconSize(), QSize(20, 20));
    QVERIFY(ui->stepsListWidget->wordWrap());
    QCOMPARE(ui->stepsListWidget->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(ui->removeStep->toolTip(), QString("Removes the selected step from the Worksheet data cleaning steps"));
    QVERIFY(ui->removeAllSteps->toolTip().isEmpty());
    QVERIFY(ui->removeAllSteps->icon().isNull());
    QVERIFY(ui->viewEditStepPushButton->toolTip().isEmpty());
    QVERIFY(!ui->viewEditStepPushButton->icon().isNull());
    // QIcon has no equality operator, so both icons are rendered at 16 pixels and compared as
    // images.
    QCOMPARE(ui->editDPPushButton->icon().pixmap(16).toImage(),
             ui->viewEditStepPushButton->icon().pixmap(16).toImage());
    ui->retranslateUi(b.dlg.get());
    QCOMPARE(b.dlg->windowTitle(), QString("Steps"));
  }

  // Checks that rejecting hangs on the box's signal rather than on the Cancel button itself, so a
  // view-only use can swap the buttons.
  void text_form_close_alone_still_rejects() {
    Built b = build("flex_edit");
    b.dlg->setWindowTitle("Kept");
    auto* ui = static_cast<Ui_FlexEditForm*>(b.ui.get());
    ui->retranslateUi(b.dlg.get());
    QCOMPARE(b.dlg->windowTitle(), QString("Kept"));
    QVERIFY(!ui->mainPlainTextEdit->isReadOnly());
    // Replaces the whole set, so the OK and Cancel buttons are gone from here on.
    b.box->setStandardButtons(QDialogButtonBox::Close);
    // Set to Accepted beforehand, since the default Rejected would let the last check pass even if
    // Close did nothing.
    b.dlg->setResult(QDialog::Accepted);
    // Close has the reject role, so the box emits rejected() just as it does for Cancel.
    b.box->button(QDialogButtonBox::Close)->click();
    QCOMPARE(b.dlg->result(), int(QDialog::Rejected));
  }
};

QTEST_MAIN(TestFormStepList)
#include "tst_form_step_list.moc"
