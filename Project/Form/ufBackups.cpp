/*
 * Shows the backups of the local directory file in a list and lets the user restore one or make a
 * new one. The constructor decides once whether the directory is local; for a server the list
 * stays empty and both actions are disabled. LoadBackups fills the list and, beside it, the paths
 * by row number, which the restore uses to turn the chosen row into a file. The restore itself is
 * done by the database module, and the window closes with acceptance only when it succeeded.
 */
#include "ufBackups.h"

#include "gui/MessageBox.h"
#include "gui/WaitCursor.h"
#include "uDBBackup.h"
#include "uGlobals.h"
#include "udmDB.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Paths are kept in the system's 8-bit encoding, so they are decoded as such and not as a fixed
// character set.
QString FileText(const std::string& path) {
    return QString::fromLocal8Bit(path.c_str());
}

// "812 байт", "14,2 КБ", "3,5 МБ".
QString SizeText(std::uintmax_t size) {
    // Units step by 1024: 812 stays in bytes, while 14541 is divided by 1024 and shown as "14,2
    // КБ". From 1048576 on the divisor is 1024 * 1024. QString::number always writes a point,
    // hence the replacement by a comma.
    if (size < 1024) return QStringLiteral("%1 байт").arg(size);
    const bool mega = size >= 1024 * 1024;
    const double value = double(size) / (mega ? 1024.0 * 1024.0 : 1024.0);
    return QString::number(value, 'f', 1).replace('.', ',') +
           (mega ? QStringLiteral(" МБ") : QStringLiteral(" КБ"));
}

// Why a backup was made, as the list says it.
QString ReasonText(TBackupReason reason) {
    switch (reason) {
    case TBackupReason::Daily:
        return QStringLiteral("ежедневная");
    case TBackupReason::BeforeEmptyingBin:
        return QStringLiteral("перед очисткой корзины");
    case TBackupReason::BeforeUndoingImport:
        return QStringLiteral("перед отменой импорта");
    case TBackupReason::ByUser:
        return QStringLiteral("создана вручную");
    case TBackupReason::BeforeRestore:
        return QStringLiteral("перед восстановлением");
    case TBackupReason::BeforeUnicode:
        return QStringLiteral("перед переводом в Юникод");
    case TBackupReason::Unknown:
        // Leaves the switch for the dash below. With no default case, a compiler can warn when a
        // new reason is added and not handled here.
        break;
    }
    return QStringLiteral("—");
}

} // namespace

TfBackups::TfBackups(QWidget* parent) : TfSimpleForm(parent) {
    setWindowTitle(QStringLiteral("Резервные копии"));
    // The module knows which directory was chosen last, so it is asked first; the settings answer
    // only while no module exists. An empty string means the local file.
    FLocal = dmDB ? dmDB->Database().empty() : globals::Database.empty();
    auto* layout = new QVBoxLayout(this);
    lblFolder = new QLabel(this);
    lblFolder->setTextFormat(Qt::PlainText);
    lblFolder->setWordWrap(true);
    layout->addWidget(lblFolder);

    lvBackups = new QTreeWidget(this);
    lvBackups->setRootIsDecorated(false);
    lvBackups->setAccessibleName(QStringLiteral("Резервные копии"));
    lvBackups->setUniformRowHeights(true);
    lvBackups->setHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Размер"),
                                QStringLiteral("Записей"), QStringLiteral("Причина")});
    lvBackups->header()->setStretchLastSection(false);
    // The first three columns take the width of their contents and the reason takes what is left,
    // which is why stretching the last section is switched off above.
    lvBackups->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    lvBackups->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    lvBackups->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    lvBackups->header()->setSectionResizeMode(3, QHeaderView::Stretch);
    layout->addWidget(lvBackups);

    auto* buttons = new QDialogButtonBox(this);
    btnRestore = buttons->addButton(QStringLiteral("Восстановить"), QDialogButtonBox::ActionRole);
    btnMakeBackup =
        buttons->addButton(QStringLiteral("Создать копию сейчас"), QDialogButtonBox::ActionRole);
    QPushButton* btnClose =
        buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    // Enter in the list closes the window: replacing the directory is never one key away, and a
    // focused "Восстановить" takes Space or a click.
    btnRestore->setAutoDefault(false);
    btnMakeBackup->setAutoDefault(false);
    btnClose->setDefault(true);
    connect(btnRestore, &QPushButton::clicked, this, &TfBackups::actRestoreExecute);
    connect(btnMakeBackup, &QPushButton::clicked, this, &TfBackups::actMakeBackupExecute);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfBackups::reject);
    // Clearing the list or choosing a row in LoadBackups fires this signal too, so the buttons
    // must exist before the list is first filled.
    connect(lvBackups, &QTreeWidget::currentItemChanged, this, &TfBackups::UpdateControls);
    // A double click goes the same way as the button, confirmation included.
    connect(lvBackups, &QTreeWidget::itemDoubleClicked, this, &TfBackups::actRestoreExecute);
    layout->addWidget(buttons);

    if (FLocal) {
        lblFolder->setText(QStringLiteral("Папка резервных копий: ") +
                           FileText(BackupFolder(globals::DBPath)));
        LoadBackups();
    } else {
        lblFolder->setText(QStringLiteral("Справочник открыт с сервера: его резервные копии "
                                          "делает администратор сервера."));
    }
    // Needed even after loading: with a server or an empty list no current item changes, so no
    // signal would set the buttons.
    UpdateControls();
    resize(620, 360);
}

// Row i of the list and FPaths[i] describe the same backup. Both are emptied and filled together
// in the order ListBackups gives, and the list must not be sorted on its own, or a restore would
// take the wrong file.
void TfBackups::LoadBackups(const std::string& focusPath) {
    lvBackups->clear();
    FPaths.clear();
    for (const TDBBackupInfo& backup : ListBackups(globals::DBPath)) {
        auto* item = new QTreeWidgetItem(lvBackups);
        item->setText(0, QString::fromLatin1(BackupTimeText(backup.Made)));
        item->setText(1, SizeText(backup.Size));
        // A negative count means that the number of records is not known; zero is a real count and
        // is shown as 0.
        item->setText(2,
                      backup.Records < 0 ? QStringLiteral("—") : QString::number(backup.Records));
        item->setText(3, ReasonText(backup.Reason));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        // FPaths gets its entry only after this test, so it is empty just for the first row:
        // without a path to focus, that row becomes the current one.
        if (backup.Path == focusPath || (focusPath.empty() && FPaths.empty()))
            lvBackups->setCurrentItem(item);
        FPaths.push_back(backup.Path);
    }
}

void TfBackups::UpdateControls() {
    btnRestore->setEnabled(FLocal && lvBackups->currentItem() != nullptr);
    btnMakeBackup->setEnabled(FLocal);
}

void TfBackups::actRestoreExecute() {
    // With no current item the index is -1, and the check below ends the call before the item is
    // used.
    const int row = lvBackups->indexOfTopLevelItem(lvBackups->currentItem());
    if (!FLocal || row < 0 || !dmDB) return;
    const QString made = lvBackups->currentItem()->text(0);
    // A copy, not a reference: LoadBackups(chosen) clears FPaths before it compares the paths,
    // which would leave a reference dangling. The date is copied above for the same reason, as its
    // item is deleted by then.
    const std::string chosen = FPaths[size_t(row)];
    if (!msg::Confirm(this, QStringLiteral("Заменить справочник резервной копией от ") + made +
                                QStringLiteral("?\r\nТекущее состояние справочника будет "
                                               "сохранено в новой резервной копии.")))
        return;
    QString error;
    bool restored;
    {
        // The inner block ends the wait cursor before any message box is shown.
        const TWaitCursor wait;
        restored = dmDB->RestoreBackup(chosen, error);
    }
    // Even a failed restore may have left a new backup of the state before it.
    LoadBackups(chosen);
    // The window stays open after a failure, with the list already renewed, so that another backup
    // can be tried.
    if (!restored) {
        msg::Error(this, error);
        return;
    }
    // Set only after success and before the window closes, so that the code that opened it can
    // tell a restore from a plain close.
    FRestored = true;
    msg::Information(this, QStringLiteral("Справочник восстановлен из резервной копии от ") + made +
                               QStringLiteral("."));
    accept();
}

void TfBackups::actMakeBackupExecute() {
    if (!FLocal) return;
    TDBBackupInfo made;
    try {
        const TWaitCursor wait;
        // A failure arrives as an exception. The wait cursor lives inside the try block, so it is
        // gone before the handler shows its message.
        made = MakeBackup(globals::DBPath, std::time(nullptr), TBackupReason::ByUser);
    } catch (const std::exception& e) {
        msg::Error(this, QStringLiteral("Резервная копия не создана.\r\n") +
                             QString::fromLocal8Bit(e.what()));
        return;
    }
    // The new backup becomes the current row, found by the path that MakeBackup returned.
    LoadBackups(made.Path);
    UpdateControls();
}

bool TfBackups::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    if (TfSimpleForm::FormKeyDown(key, shift)) return true;
    // Escape counts only without modifiers; other keys are reported as not handled.
    if (key != Qt::Key_Escape || shift != Qt::NoModifier) return false;
    reject();
    return true;
}
