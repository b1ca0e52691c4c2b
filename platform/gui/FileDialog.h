#pragma once
// The desktop's file dialog, with a test hook that answers it instead of a user, so that window
// tests never hang in its modal loop.
#include <QString>
#include <functional>

class QWidget;

namespace filedialog {

// The file the user chose to open (`save` false) or to write (true); empty when he cancelled.
// `filter` as Qt's file dialogs take it ("Описание (*.txt)"), its first choice shown first. To
// write: `name` is proposed, and `suffix` ("txt") is added to a name given without one.
QString Choose(QWidget* parent, bool save, const QString& caption, const QString& filter,
               const QString& name = {}, const QString& suffix = {});

// While a hook is set, no dialog is shown: the hook gives the answer.
using ChooseHook = std::function<QString(bool save, const QString& caption)>;
void SetChooseHook(ChooseHook hook);

} // namespace filedialog
