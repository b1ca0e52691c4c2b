#pragma once
// The base of every window of the directory program: centred when first shown, hints on,
// Tahoma 8 pt, and Ctrl+W closes it from any control.
#include <QDialog>
#include <memory>

class TfSimpleForm : public QDialog {
    Q_OBJECT
public:
    explicit TfSimpleForm(QWidget* parent = nullptr);

    // Creates a window of the class with no owner, shows it modally, frees it and returns the
    // modal result.
    template <class Form> static int ShowModalForm() {
        auto form = std::make_unique<Form>();
        return form->exec();
    }

protected:
    // Sees every key of the window before its controls do (key preview).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;
    // Only Ctrl+W closes a window: Escape and Enter are left to the window's own controls.
    void keyPressEvent(QKeyEvent* event) override;
    // Closes on Ctrl+W; returns true when it handled the key. Windows that handle more keys call
    // it first.
    virtual bool FormKeyDown(int key, Qt::KeyboardModifiers shift);

private:
    void WatchKeys(QObject* object);
};
