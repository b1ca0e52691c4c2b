// The directory window and its database: the connection command and the caption, other users'
// changes shown as they are committed, a server that goes away, and the local file's backups.
#include "codec/Codec.h"
#include "gui/MessageBox.h"
#include "gui/WaitCursor.h"
#include "uBackupScheduler.h"
#include "uDBConnection.h"
#include "uDBDirectory.h"
#include "uDBDirectoryUnicode.h"
#include "uDirectoryWatcher.h"
#include "uGlobals.h"
#include "udmDB.h"
#include "ufBackups.h"
#include "ufDirectory.h"
#include "ui_ufDirectory.h"

#include <QLabel>
#include <QMenu>
#include <QScrollBar>

namespace {

QString ShowText(const std::string& text) {
    return codec::ToQt(text);
}

} // namespace

void TfDirectory::SetupTeam() {
    actDatabaseConnection = new QAction(QStringLiteral("Подключение к базе данных..."), this);
    actDatabaseConnection->setToolTip(
        QStringLiteral("Выбрать базу данных справочника: локальный файл или сервер"));
    addAction(actDatabaseConnection);
    Bind(actDatabaseConnection, &TfDirectory::actDatabaseConnectionExecute);
    actBackups = new QAction(QStringLiteral("Резервные копии..."), this);
    actBackups->setToolTip(
        QStringLiteral("Резервные копии справочника: посмотреть, восстановить, создать"));
    addAction(actBackups);
    Bind(actBackups, &TfDirectory::actBackupsExecute);
    Bars.mnuHelp->addSeparator();
    Bars.mnuHelp->addAction(actDatabaseConnection);
    Bars.mnuHelp->addAction(actBackups);
    actConvertToUnicode = new QAction(QStringLiteral("Перевести справочник в Юникод..."), this);
    actConvertToUnicode->setToolTip(QStringLiteral(
        "Перевести справочник, созданный до Юникода, так чтобы он хранил любые символы"));
    addAction(actConvertToUnicode);
    Bind(actConvertToUnicode, &TfDirectory::actConvertToUnicodeExecute);
    Bars.mnuHelp->addAction(actConvertToUnicode);
    // The search learns of another program's change at once; the rows may have to wait.
    connect(FWatcher, &TDirectoryWatcher::Changed, &FSession, &TDirectorySession::OthersChanged);
    connect(FWatcher, &TDirectoryWatcher::ShowChanges, this, &TfDirectory::RefreshShownFolder);
    connect(FWatcher, &TDirectoryWatcher::ChangesRead, &FSession,
            qOverload<const std::shared_ptr<const TDirectoryChanges>&>(&TDirectorySession::TakeIn));
    // Said once for the connection, and left in the status bar until the next status.
    connect(FWatcher, &TDirectoryWatcher::ChangesSlow, this, [this] {
        Bars.lblFilter->setText(QStringLiteral(
            "Изменения других пользователей видны с задержкой: база данных на сервере не "
            "сообщает о них. Чтобы они были видны сразу, администратору сервера нужно выполнить "
            "scripts/server-db.sh upgrade"));
    });
    connect(FWatcher, &TDirectoryWatcher::ChangesUnlogged, this, [this] {
        Bars.lblFilter->setText(QStringLiteral(
            "Изменения других пользователей читаются медленно: в базе данных на сервере нет "
            "журнала изменений. Чтобы они читались быстро, администратору сервера нужно "
            "выполнить scripts/server-db.sh upgrade"));
    });
    connect(FWatcher, &TDirectoryWatcher::NewsLost, this, [this] {
        Bars.lblFilter->setText(QStringLiteral(
            "Нет связи с сервером базы данных: изменения других пользователей не видны. "
            "Программа подключится снова, как только сервер ответит."));
    });
    connect(FWatcher, &TDirectoryWatcher::Resumed, this, &TfDirectory::ServerBack);
    UpdateCaption();
}

void TfDirectory::UpdateCaption() {
    QString caption = ShowText(globals::Title);
    if (dmDB && !dmDB->Database().empty()) {
        const TDatabaseLocation location = ParseConnectionString(dmDB->Database());
        caption += QStringLiteral(" — сервер %1, база %2")
                       .arg(ShowText(location.Port > 0
                                         ? location.Host + "/" + std::to_string(location.Port)
                                         : location.Host),
                            ShowText(location.Path));
    }
    setWindowTitle(caption);
}

// ---- Other users' changes ----

void TfDirectory::ListenForChanges() {
    FWatcher->Listen(*FFolder);
}

void TfDirectory::StopListening() {
    FWatcher->Stop();
}

void TfDirectory::RefreshShownFolder() {
    const TDirectory* focused = FocusedDirectory();
    const int focusId = focused ? focused->Id : 0;
    const std::string filter = FFolder->Filter();
    const int scroll = ui->vst->verticalScrollBar()->value();
    const int shown = FFolder->FolderId();
    const std::vector<int> above = FFolder->FoldersAbove();
    const std::string shownTitle = FFolder->Folder().Title;
    TCommandFailure failure;
    // The folder and its chain in one read: whether the folder is still there comes with it.
    if (!TryReloadFolder(shown, focusId, failure)) {
        ReportFailure(QStringLiteral("Не удалось прочитать папку из базы данных."), failure);
        return;
    }
    if (!FFolder->ShownFolderExists()) {
        const int folderId = FFolder->NearestExistingFolder(above);
        if (!TryReloadFolder(folderId, focusId, failure)) {
            ReportFailure(QStringLiteral("Не удалось прочитать папку из базы данных."), failure);
            return;
        }
        msg::Information(this, QStringLiteral("Папка «%1» удалена другим пользователем.\r\n"
                                              "Показана ближайшая папка над ней: %2")
                                   .arg(ShowText(shownTitle),
                                        folderId == 0 ? QStringLiteral("верхний уровень")
                                                      : QStringLiteral("«%1»").arg(
                                                            ShowText(FFolder->Folder().Title))));
        return;
    }
    if (!filter.empty()) {
        ApplyFilter(filter);
        FocusById(focusId);
        UpdateStatus();
    }
    ui->vst->verticalScrollBar()->setValue(scroll);
}

// ---- The connection ----

void TfDirectory::actDatabaseConnectionExecute() {
    if (!dmDB) return;
    StopListening();
    if (dmDB->ChooseDatabase(this, {})) {
        // Another directory altogether: nothing done in the one before can be undone or moved
        // here, and the search's index is read anew.
        FEditor.DatabaseChanged();
        FSession.DirectoryChanged();
        UpdateCaption();
        KeepBackups();
        if (dmDB->HasOtherUsers()) ListenForChanges();
        ReloadFolder(0, 0);
        return;
    }
    // The user kept what was open.
    if (dmDB->IsOpen() && dmDB->HasOtherUsers()) ListenForChanges();
}

void TfDirectory::ReportFailure(const QString& sentence, const TCommandFailure& failure) {
    const QString reason = ShowText(failure.Text);
    if (dmDB && failure.Kind == TFailureKind::ConnectionLost) {
        msg::Box box;
        box.caption = QStringLiteral("Error");
        box.icon = msg::Icon::Error;
        box.buttons = msg::Buttons::OkCancel;
        box.text = sentence +
                   QStringLiteral("\r\nСвязь с сервером базы данных потеряна. Ничего из "
                                  "незавершенного действия не записано.\r\n") +
                   reason + QStringLiteral("\r\n\r\nПодключиться к серверу снова?");
        box.okText = QStringLiteral("Подключиться");
        box.cancelText = QStringLiteral("Отмена");
        if (msg::Show(this, box) == msg::Result::Ok) ReconnectDatabase();
        return;
    }
    QString text = sentence;
    if (!reason.isEmpty()) text += QStringLiteral("\r\n") + reason;
    msg::Error(this, text);
}

bool TfDirectory::ReconnectDatabase() {
    StopListening();
    QString error;
    if (!dmDB->Reconnect(error)) {
        msg::Error(this, error + QStringLiteral("\r\n\r\nПодключиться снова можно командой "
                                                "«Подключение к базе данных...» в меню помощи."));
        return false;
    }
    if (dmDB->HasOtherUsers()) ListenForChanges();
    // Whatever others changed while the server was away.
    FSession.DirectoryChanged();
    // The rows still show what was read before: the refresh keeps the user's place in them, or
    // finds the nearest folder still there.
    RefreshShownFolder();
    return true;
}

void TfDirectory::ServerBack() {
    // Nothing was being done (no dialog or box is open): the window's own connection, gone with
    // the server as a rule, is opened again without asking. A failure waits for the user's next
    // action, which offers to reconnect.
    QString error;
    if (dmDB && !dmDB->Reconnect(error)) return;
    Bars.lblFilter->setText(QStringLiteral("Связь с сервером базы данных восстановлена."));
    FSession.DirectoryChanged();
}

// ---- Backups of the local file ----

void TfDirectory::KeepBackups() {
    delete FBackups;
    FBackups = nullptr;
    if (!dmDB || dmDB->HasOtherUsers()) return;
    FBackups = new TBackupScheduler(globals::DBPath, this);
    // Said once, and left in the status bar until the next status.
    connect(FBackups, &TBackupScheduler::Failed, this,
            [this](const QString& text) { Bars.lblFilter->setText(text); });
    FBackups->StartDaily();
}

void TfDirectory::AfterBackup(TBackupReason reason, std::function<void()> change) {
    if (FBackups)
        FBackups->BackupThen(reason, std::move(change));
    else
        change();
}

void TfDirectory::actConvertToUnicodeExecute() {
    if (!dmDB || !dmDB->IsOpen()) return;
    if (!StoresOnlyWin1251(&dmDB->DB)) {
        msg::Information(this, QStringLiteral("Справочник уже хранит любые символы: переводить "
                                              "его в Юникод не нужно."));
        return;
    }
    if (dmDB->HasOtherUsers()) {
        msg::Information(this, QStringLiteral("Справочник на сервере переводит в Юникод "
                                              "администратор сервера: scripts/server-db.sh "
                                              "unicode"));
        return;
    }
    if (!msg::Confirm(this, QStringLiteral("Перевести справочник в Юникод?\r\nСначала будет "
                                           "создана резервная копия справочника.")))
        return;
    QString error;
    bool converted;
    {
        const TWaitCursor wait;
        converted = dmDB->ConvertToUnicode(error);
    }
    // The file was put back or replaced: nothing of the connection before can be undone.
    FEditor.DatabaseChanged();
    FSession.DirectoryChanged();
    ReloadFolder(0, 0);
    if (!converted) {
        msg::Error(this, error);
        return;
    }
    msg::Information(this, ShowText(UnicodeConversionDoneMessage()));
}

void TfDirectory::actBackupsExecute() {
    TfBackups dialog;
    KeepAbove(&dialog, this);
    dialog.exec();
    activateWindow();
    if (!dialog.FRestored) return;
    // Another directory took the place of the one shown: nothing of it can be undone or moved.
    FEditor.DatabaseChanged();
    FSession.DirectoryChanged();
    ReloadFolder(0, 0);
}
