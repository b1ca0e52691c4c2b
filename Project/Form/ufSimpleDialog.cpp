#include "ufSimpleDialog.h"

#include <QShowEvent>

TfSimpleDialog::TfSimpleDialog(QWidget* parent) : TfSimpleForm(parent) {
    setupUi(this);
    connect(btnOk, &QPushButton::clicked, this, &TfSimpleDialog::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfSimpleDialog::showEvent(QShowEvent* event) {
    TfSimpleForm::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfSimpleDialog::keyPressEvent(QKeyEvent* event) { QDialog::keyPressEvent(event); }

void TfSimpleDialog::FormShow() { DataToControls(); }

void TfSimpleDialog::btnOkClick() {
    if (!ControlsAcceptable())
        return;
    ControlsToData();
    accept();
}
