#include "FileDialog.h"

#include <QFileDialog>

#include <algorithm>

namespace filedialog {

namespace {
ChooseHook& Hook() {
    static ChooseHook hook;
    return hook;
}
} // namespace

QString Choose(QWidget* parent, bool save, const QString& caption, const QString& filter) {
    if (Hook()) return Hook()(save, caption);
    return save ? QFileDialog::getSaveFileName(parent, caption, QString(), filter)
                : QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString ChooseSave(QWidget* parent, const QString& caption, const QStringList& filters,
                   int& chosen) {
    chosen = 0;
    if (Hook()) return Hook()(true, caption);
    QString selected = filters.value(0);
    const QString path =
        QFileDialog::getSaveFileName(parent, caption, QString(), filters.join(";;"), &selected);
    chosen = std::max(0, int(filters.indexOf(selected)));
    return path;
}

void SetChooseHook(ChooseHook hook) {
    Hook() = std::move(hook);
}

} // namespace filedialog
