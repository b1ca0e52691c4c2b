#include "FileDialog.h"

#include <QFileDialog>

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

void SetChooseHook(ChooseHook hook) {
    Hook() = std::move(hook);
}

} // namespace filedialog
