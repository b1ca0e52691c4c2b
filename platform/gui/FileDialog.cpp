#include "FileDialog.h"

#include <QFileDialog>

namespace filedialog {

namespace {
ChooseHook& Hook() {
    static ChooseHook hook;
    return hook;
}
} // namespace

QString Choose(QWidget* parent, bool save, const QString& caption, const QString& filter,
               const QString& name, const QString& suffix) {
    if (Hook()) return Hook()(save, caption);
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) {
        // The dialog adds the suffix before it asks whether to replace a file of that name.
        dialog.setDefaultSuffix(suffix);
        if (!name.isEmpty()) dialog.selectFile(name);
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.constFirst();
}

void SetChooseHook(ChooseHook hook) {
    Hook() = std::move(hook);
}

} // namespace filedialog
