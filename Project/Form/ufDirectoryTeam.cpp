// The directory window on a team's directory: the connection command and the caption, other
// users' changes shown as they are committed, edits that meet someone else's change, and a
// server that goes away.
#include "codec/Win1251.h"
#include "gui/MessageBox.h"
#include "uDBConnection.h"
#include "uDBDirectory.h"
#include "uDBDirectoryBin.h"
#include "uDBEvents.h"
#include "uGlobals.h"
#include "udmDB.h"
#include "ufDirectory.h"
#include "ui_ufDirectory.h"

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

namespace {

QString ShowText(const std::string& text) {
    return win1251::ToUnicode(text);
}

// What the user wrote into a record; its place (parent, position) is not his edit.
bool SameContent(const TDirectory& a, const TDirectory& b) {
    return a.Title == b.Title && a.Description == b.Description && a.IsFolder == b.IsFolder &&
           a.Flags == b.Flags;
}

// The stored row of the record; false when it is gone or cannot be read (`reason` then says
// which: empty when it is gone).
bool ReadStored(int id, TDirectory& stored, std::string& reason) {
    stored.Id = id;
    const bool present = HasRows("SELECT idd FROM directory WHERE idd=" + std::to_string(id));
    reason = present ? std::string() : LastCommandError();
    if (!present) return false;
    if (TDBDirectoryReadCmd::Run(stored)) return true;
    reason = LastCommandError();
    return false;
}

} // namespace

void TfDirectory::SetupTeam() {
    actDatabaseConnection = new QAction(QStringLiteral("Подключение к базе данных..."), this);
    actDatabaseConnection->setToolTip(
        QStringLiteral("Выбрать базу данных справочника: локальный файл или сервер"));
    addAction(actDatabaseConnection);
    Bind(actDatabaseConnection, &TfDirectory::actDatabaseConnectionExecute);
    mnuHelp->addSeparator();
    mnuHelp->addAction(actDatabaseConnection);
    tmrChanged = new QTimer(this);
    tmrChanged->setSingleShot(true);
    tmrChanged->setInterval(200);
    connect(tmrChanged, &QTimer::timeout, this, &TfDirectory::DirectoryChangedElsewhere);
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

void TfDirectory::ListenForChanges(fb::Attachment& database) {
    StopListening();
    // The local file is this program's alone (the embedded engine lets no other process open
    // it): its only news would be the window's own writes, each paid for with a reload.
    if (dmDB && &database == &dmDB->DB && dmDB->Database().empty()) return;
    try {
        // The listener's thread only posts the news to this window's thread.
        FChangeListener = std::make_unique<fb::EventListener>(
            database, std::vector<std::string>{DirectoryChangedEvent},
            [this](const std::vector<std::string>&) {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // The search learns of it at once; the rows may have to wait.
                        DirectoryChanged();
                        DirectoryChangedElsewhere();
                    },
                    Qt::QueuedConnection);
            });
    } catch (const std::exception&) {
        // Without news the window still shows what it reads; the user sees others' changes at
        // the next reload.
        FChangeListener.reset();
    }
}

void TfDirectory::StopListening() {
    FChangeListener.reset();
}

void TfDirectory::DirectoryChangedElsewhere() {
    // A reload under an open dialog or box would change what it refers to: it waits for it.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        tmrChanged->start();
        return;
    }
    tmrChanged->stop();
    RefreshShownFolder();
}

bool TfDirectory::FolderExists(int folderId) {
    TDirectoryList chain;
    if (!TDBDirectoryReadChainCmd::Run(chain, folderId)) return true;
    // Reached from the top level: the chain ends at a record whose parent is the top level.
    return chain.Count() > 0 && chain.Items(0)->Id == folderId && chain.Items(0)->IsFolder &&
           chain.Items(chain.Count() - 1)->ParentId == 0;
}

void TfDirectory::RefreshShownFolder() {
    const TDirectory* focused = FocusedDirectory();
    const int focusId = focused ? focused->Id : 0;
    const std::string filter = FFilter;
    const int scroll = ui->vst->verticalScrollBar()->value();
    int folderId = FFolderId;
    std::string goneTitle;
    // The top level and the bin are always there.
    if (folderId > 0 && !FolderExists(folderId)) {
        goneTitle = FFolder->Title;
        // The chain read at the last load: the shown folder first, then the folders above it.
        folderId = 0;
        for (int i = 1; i < FChain->Count(); ++i)
            if (FolderExists(FChain->Items(i)->Id)) {
                folderId = FChain->Items(i)->Id;
                break;
            }
    }
    std::string reason;
    if (!TryReloadFolder(folderId, focusId, reason)) {
        ReportFailure(QStringLiteral("Не удалось прочитать папку из базы данных."), reason);
        return;
    }
    if (!goneTitle.empty()) {
        msg::Information(
            this, QStringLiteral("Папка «%1» удалена другим пользователем.\r\n"
                                 "Показана ближайшая папка над ней: %2")
                      .arg(ShowText(goneTitle),
                           folderId == 0 ? QStringLiteral("верхний уровень")
                                         : QStringLiteral("«%1»").arg(ShowText(FFolder->Title))));
        return;
    }
    if (!filter.empty()) {
        FFilter = filter;
        ApplyFilter(FFilter);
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
        // Another directory altogether: the search's index is read anew.
        DirectoryChanged();
        UpdateCaption();
        ListenForChanges(dmDB->DB);
        ReloadFolder(0, 0);
        return;
    }
    // The user kept what was open.
    if (dmDB->DB.Connected()) ListenForChanges(dmDB->DB);
}

bool TfDirectory::OfferReconnect(const QString& sentence, const std::string& reason) {
    if (!dmDB || !IsConnectionLost(reason)) return false;
    msg::Box box;
    box.caption = QStringLiteral("Error");
    box.icon = msg::Icon::Error;
    box.buttons = msg::Buttons::OkCancel;
    box.text = sentence +
               QStringLiteral("\r\nСвязь с сервером базы данных потеряна. Ничего из "
                              "незавершенного действия не записано.\r\n") +
               ShowText(reason) + QStringLiteral("\r\n\r\nПодключиться к серверу снова?");
    box.okText = QStringLiteral("Подключиться");
    box.cancelText = QStringLiteral("Отмена");
    if (msg::Show(this, box) == msg::Result::Ok) ReconnectDatabase();
    return true;
}

bool TfDirectory::ReconnectDatabase() {
    StopListening();
    QString error;
    if (!dmDB->Reconnect(error)) {
        msg::Error(this, error + QStringLiteral("\r\n\r\nПодключиться снова можно командой "
                                                "«Подключение к базе данных...» в меню помощи."));
        return false;
    }
    ListenForChanges(dmDB->DB);
    // Whatever others changed while the server was away.
    DirectoryChanged();
    // The rows still show what was read before: the refresh keeps the user's place in them, or
    // finds the nearest folder still there.
    RefreshShownFolder();
    return true;
}

// ---- Edits that meet someone else's change ----

bool TfDirectory::SaveEditedRecord(const TDirectory& opened, const TDirectory& edited) {
    TDirectory stored;
    std::string reason;
    const bool present = ReadStored(edited.Id, stored, reason);
    if (!present || stored.ParentId == DirectoryBinId) {
        ReportFailure(reason.empty()
                          ? QStringLiteral("Пока вы редактировали запись, другой пользователь "
                                           "удалил ее.\r\nИзменения не сохранены.")
                          : QStringLiteral("Не удалось сохранить запись в базе данных.\r\n"
                                           "Изменения не сохранены."),
                      reason);
        return false;
    }
    if (!SameContent(stored, opened) && !SameContent(stored, edited)) {
        msg::Box box;
        box.caption = QStringLiteral("Confirm");
        box.icon = msg::Icon::Confirmation;
        box.buttons = msg::Buttons::OkCancel;
        box.text =
            QStringLiteral("Пока вы редактировали запись, другой пользователь изменил "
                           "ее. Его вариант:\r\n\r\n") +
            ShowText(stored.Title) +
            (stored.Description.empty() ? QString()
                                        : QStringLiteral("\r\n") + ShowText(stored.Description)) +
            QStringLiteral("\r\n\r\nЗаписать ваш вариант вместо него?");
        box.okText = QStringLiteral("Записать мой");
        box.cancelText = QStringLiteral("Оставить его");
        if (msg::Show(this, box) != msg::Result::Ok) return false;
    }
    // Only while the row still holds what was compared: a change in between is not overwritten.
    if (TDBDirectoryCheckedUpdateCmd::Run(stored, edited)) return true;
    reason = LastCommandError();
    TDirectory now;
    std::string ignored;
    const bool changedAgain = ReadStored(edited.Id, now, ignored)
                                  ? !SameContent(now, stored) || now.ParentId != stored.ParentId
                                  : ignored.empty();
    ReportFailure(changedAgain
                      ? QStringLiteral("Запись снова изменена или удалена другим пользователем.\r\n"
                                       "Изменения не сохранены.")
                      : QStringLiteral("Не удалось сохранить запись в базе данных.\r\n"
                                       "Изменения не сохранены."),
                  changedAgain ? std::string() : reason);
    return false;
}
