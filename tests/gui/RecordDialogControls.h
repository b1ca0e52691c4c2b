/*
 * Looks up the dialog's child widgets once, at construction, and keeps plain pointers to them; the
 * dialog owns them and must outlive this struct.
 */
#pragma once
// The record dialog's controls, found by their design names, for steps that fill and answer it.
#include "ufDirectoryParams.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

struct TRecordDialog {
    // Must stay declared before the pointers: members are initialised in declaration order, and
    // each Find below reads it.
    TfDirectoryParams& form;
    QLineEdit* eTitle = Find<QLineEdit>("eTitle");
    QPlainTextEdit* eDesc = Find<QPlainTextEdit>("eDesc");
    QCheckBox* cbIsFolder = Find<QCheckBox>("cbIsFolder");
    QPushButton* btnOk = Find<QPushButton>("btnOk");
    QPushButton* btnCancel = Find<QPushButton>("btnCancel");

    explicit TRecordDialog(TfDirectoryParams& dialog) : form(dialog) {}

    QString windowTitle() const { return form.windowTitle(); }
    bool isVisible() const { return form.isVisible(); }
    QWidget* focusWidget() const { return form.focusWidget(); }
    bool close() { return form.close(); }

private:
    template <class T> T* Find(const char* name) const {
        T* found = form.findChild<T*>(QString::fromLatin1(name));
        // A missing name or another widget type ends the program here, so no pointer above is
        // null.
        if (!found) qFatal("the record dialog has no %s", name);
        return found;
    }
};
