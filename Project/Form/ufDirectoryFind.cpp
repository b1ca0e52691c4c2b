// The directory window's ways to find a wording anywhere in the directory: search mode, which
// takes the place of the list, and the quick paste; and keeping both their indexes current with
// what changes.
#include "codec/Codec.h"
#include "uQuickPaste.h"
#include "ufDirectory.h"
#include "ufDirectorySearch.h"
#include "ui_ufDirectory.h"

void TfDirectory::PrepareSearch() {
    FSearch->Prepare();
}

void TfDirectory::BeginSearch() {
    if (!Searching()) {
        ui->vst->hide();
        FSearch->show();
    }
    FSearch->Begin();
    UpdateStatus();
}

void TfDirectory::EndSearch() {
    if (!Searching()) return;
    FSearch->hide();
    ui->vst->show();
    ui->vst->setFocus();
    UpdateStatus();
}

bool TfDirectory::Searching() const {
    return !FSearch->isHidden();
}

void TfDirectory::JumpToRecord(int folderId, int id) {
    EndSearch();
    ReloadFolder(folderId, id);
}

void TfDirectory::DirectoryChanged() {
    FSearch->Invalidate();
    if (FQuickPaste) FQuickPaste->Invalidate();
}

void TfDirectory::OthersChanged() {
    FSearch->CatchUp();
    if (FQuickPaste) FQuickPaste->Invalidate();
}

void TfDirectory::OthersChangesRead(std::shared_ptr<const TDirectoryChanges> changes) {
    FSearch->TakeChanges(std::move(changes));
    if (FQuickPaste) FQuickPaste->Invalidate();
}

void TfDirectory::RecordWritten(const TDirectory& record) {
    FSearch->Apply({{record}, {}});
    if (FQuickPaste) FQuickPaste->Invalidate();
}

void TfDirectory::RecordsChanged(const std::vector<int>& ids) {
    FSearch->Changed(ids);
    if (FQuickPaste) FQuickPaste->Invalidate();
}

void TfDirectory::StartQuickPaste() {
    FQuickPaste = std::make_unique<TQuickPaste>(this);
    connect(FQuickPaste.get(), &TQuickPaste::Pasted, this, [this](const std::string& text) {
        ShowStatusMessage(QStringLiteral("Скопировано: ") + codec::ToQt(text));
    });
    FQuickPaste->Start();
}
