// The directory window's ways to find a wording anywhere in the directory: search mode, which
// takes the place of the list, and the quick paste, both over the session's one index.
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

void TfDirectory::StartQuickPaste() {
    FQuickPaste = std::make_unique<TQuickPaste>(this, FSession);
    connect(FQuickPaste.get(), &TQuickPaste::Pasted, this, [this](const std::string& text) {
        ShowStatusMessage(QStringLiteral("Скопировано: ") + codec::ToQt(text));
    });
    FQuickPaste->Start();
}
