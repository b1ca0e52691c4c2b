#include "FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>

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

QString ChooseSave(QWidget* parent, const QString& caption, const QStringList& filters,
                   const QStringList& suffixes, const QString& name, int& chosen) {
    chosen = 0;
    if (Hook()) return Hook()(true, caption);
    QFileDialog dialog(parent, caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(suffixes.value(0));
    // Another format chosen: a name that carries one of the formats' suffixes takes its suffix.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        const QString suffix = suffixes.value(int(filters.indexOf(filter)));
        dialog.setDefaultSuffix(suffix);
        const QStringList typed = dialog.selectedFiles();
        if (typed.size() != 1) return;
        const QFileInfo file(typed.constFirst());
        if (suffixes.contains(file.suffix(), Qt::CaseInsensitive) && !suffix.isEmpty())
            dialog.selectFile(file.completeBaseName() + QLatin1Char('.') + suffix);
    });
    if (!name.isEmpty()) dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted) return {};
    chosen = std::max(0, int(filters.indexOf(dialog.selectedNameFilter())));
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.constFirst();
}

void SetChooseHook(ChooseHook hook) {
    Hook() = std::move(hook);
}

} // namespace filedialog
