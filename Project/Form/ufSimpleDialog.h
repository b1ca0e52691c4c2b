#pragma once
// The base of the dialogs that edit one object in place: the object is copied into the controls
// when the dialog is shown and back into the object only when OK is pressed. Cancel, Escape,
// the close box and Ctrl+W leave the object as it was. Dialogs never save: their caller does.
#include "ufSimpleForm.h"

#include <memory>

class QGroupBox;

namespace Ui {
class TfSimpleDialog;
}

class TfSimpleDialog : public TfSimpleForm {
    Q_OBJECT
public:
    explicit TfSimpleDialog(QWidget* parent = nullptr);
    ~TfSimpleDialog() override;

protected:
    // The group box above the buttons that holds a derived dialog's controls.
    QGroupBox* grp() const;
    // Puts OK and then Cancel right after the control in the tab order.
    void ButtonsAfter(QWidget* last);
    // Copies the edited object into the controls.
    virtual void DataToControls() {}
    // Copies the controls back into the edited object.
    virtual void ControlsToData() {}
    // Whether the object can take what the controls hold; a dialog that refuses has told the
    // user why, and stays open.
    virtual bool ControlsAcceptable() { return true; }

    void showEvent(QShowEvent* event) override;
    // Enter presses the default button, Escape cancels, as dialogs do.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void btnOkClick();

    std::unique_ptr<Ui::TfSimpleDialog> ui;
};
