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
    // modal result. With an opener, the window is kept above it and the opener has the keyboard
    // again afterwards.
    template <class Form> static int ShowModalForm(QWidget* opener = nullptr) {
        auto form = std::make_unique<Form>();
        if (opener) KeepAbove(form.get(), opener);
        const int result = form->exec();
        if (opener) opener->activateWindow();
        return result;
    }

    // Keeps a window above the one that opens it, also when the opener stays on top of other
    // windows: the window manager then stacks it in the opener's layer, over the opener. The
    // window is placed at the centre of the screen, as every window of the program.
    static void KeepAbove(TfSimpleForm* window, QWidget* opener);

protected:
    // Sees every key of the window before its controls do (key preview).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;
    // Only Ctrl+W closes a window: Escape and Enter are left to the window's own controls.
    void keyPressEvent(QKeyEvent* event) override;
    // Closes on Ctrl+W; returns true when it handled the key. Windows that handle more keys call
    // it first.
    virtual bool FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void showEvent(QShowEvent* event) override;

private:
    void WatchKeys(QObject* object);
    bool FCentreOnShow = false;
};
