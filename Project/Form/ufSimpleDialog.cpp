/*
 * Moves the edited object's data into the controls at each showing the program makes, and back
 * only through OK, where ControlsAcceptable must agree before ControlsToData and accept run.
 */
#include "ufSimpleDialog.h"

#include "ui_ufSimpleDialog.h"

#include <QShowEvent>

TfSimpleDialog::TfSimpleDialog(QWidget* parent)
    : TfSimpleForm(parent), ui(std::make_unique<Ui::TfSimpleDialog>()) {
    ui->setupUi(this);
    connect(ui->btnOk, &QPushButton::clicked, this, &TfSimpleDialog::btnOkClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfSimpleDialog::~TfSimpleDialog() = default;

QGroupBox* TfSimpleDialog::grp() const {
    return ui->grp;
}

void TfSimpleDialog::ButtonsAfter(QWidget* last) {
    setTabOrder(last, ui->btnOk);
    setTabOrder(ui->btnOk, ui->btnCancel);
}

void TfSimpleDialog::showEvent(QShowEvent* event) {
    TfSimpleForm::showEvent(event);
    // Spontaneous show events come from the window system, as on restoring a minimized window;
    // reloading then would discard the user's edits.
    if (!event->spontaneous()) FormShow();
}

// Calls QDialog directly because the TfSimpleForm override passes over its Enter and Escape
// handling.
void TfSimpleDialog::keyPressEvent(QKeyEvent* event) {
    QDialog::keyPressEvent(event);
}

void TfSimpleDialog::FormShow() {
    DataToControls();
}

void TfSimpleDialog::btnOkClick() {
    if (!ControlsAcceptable()) return;
    ControlsToData();
    accept();
}
