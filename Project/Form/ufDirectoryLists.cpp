// The directory window's commands for several records at once: their titles copied together,
// records copied as a nested list, a section saved as a document; and the fields of wording
// filled in on the way out.
#include "codec/Codec.h"
#include "gui/FileDialog.h"
#include "gui/MessageBox.h"
#include "uDBDirectoryOutline.h"
#include "uDirectoryBars.h"
#include "uDirectoryRows.h"
#include "uGlobals.h"
#include "uKvDocument.h"
#include "uSectionWork.h"
#include "uVTVUtils.h"
#include "udmRes.h"
#include "ufDirectory.h"
#include "ufKvFields.h"
#include "ui_ufDirectory.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>

#include <algorithm>

namespace {

QString ShowText(const std::string& text) {
    return codec::ToQt(text);
}

// Counts entries at every depth, a folder as well as what it holds: a folder with two records
// gives 3. The status message after a copy therefore counts nested records too.
int CountItems(const TKvOutline& outline) {
    int count = 0;
    for (const TKvOutlineItem& item : outline)
        count += 1 + CountItems(item.Items);
    return count;
}

// Every title and description of the outline, for the fields to be filled in place.
void TextsOf(TKvOutline& outline, bool withDescriptions, std::vector<std::string*>& texts) {
    for (TKvOutlineItem& item : outline) {
        // The pointers lead into the outline itself, so no item may be added, removed or moved
        // while the list is in use. A parent's texts come before those of its nested items.
        texts.push_back(&item.Title);
        if (withDescriptions) texts.push_back(&item.Description);
        TextsOf(item.Items, withDescriptions, texts);
    }
}

} // namespace

// The menus in Bars and actImportFile must exist before this runs, since the new actions are
// inserted into them, some in front of entries already there.
void TfDirectory::SetupLists() {
    ui->vst->SetMultiSelect();
    actCopyList = new QAction(QStringLiteral("Копировать списком"), this);
    actCopyList->setObjectName(QStringLiteral("actCopyList"));
    actCopyList->setToolTip(QStringLiteral(
        "Скопировать выбранные записи (или содержимое папки) списком для вставки в документ"));
    actCopyListDescriptions = new QAction(QStringLiteral("Копировать списком с описаниями"), this);
    actCopyListDescriptions->setObjectName(QStringLiteral("actCopyListDescriptions"));
    actCopyListDescriptions->setToolTip(
        QStringLiteral("Скопировать списком вместе с описаниями записей"));
    actListNumbers = new QAction(QStringLiteral("Нумерованный список"), this);
    actListNumbers->setObjectName(QStringLiteral("actListNumbers"));
    actListNumbers->setToolTip(QStringLiteral("Копировать списком с номерами вместо маркеров"));
    actListNumbers->setCheckable(true);
    actListNumbers->setChecked(globals::ListNumbers);
    // The global is the only thing the copy command reads; the check mark starts from it and
    // writes each change back, so the choice holds for the next copy without asking the action.
    connect(actListNumbers, &QAction::toggled, this, [](bool on) { globals::ListNumbers = on; });
    actSaveDocument = new QAction(QStringLiteral("Сохранить раздел как документ..."), this);
    actSaveDocument->setObjectName(QStringLiteral("actSaveDocument"));
    actSaveDocument->setToolTip(QStringLiteral(
        "Сохранить выбранный раздел как документ OpenDocument (.odt) или Word (.docx)"));
    actCopyList->setIcon(dmRes->Picture(5));
    // Both copy actions run the same handler, which tells them apart by this number: 0 leaves
    // descriptions out, 1 puts them in.
    actCopyList->setData(0);
    actCopyList->setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_C);
    actCopyListDescriptions->setData(1);
    actSaveDocument->setIcon(dmRes->Picture(5));
    for (QAction* action :
         {actCopyList, actCopyListDescriptions, actListNumbers, actSaveDocument}) {
        action->setShortcutContext(Qt::WindowShortcut);
        // The window itself must own the action for its shortcut to work while no menu is open.
        addAction(action);
    }
    Bind(actCopyList, &TfDirectory::actCopyListExecute);
    Bind(actCopyListDescriptions, &TfDirectory::actCopyListExecute);
    Bind(actSaveDocument, &TfDirectory::actSaveDocumentExecute);

    // The toolbar's Copy: a click copies as before, its arrow offers the lists.
    Bars.mnuCopy->addActions({actCopyList, actCopyListDescriptions});
    Bars.mnuCopy->addSeparator();
    Bars.mnuCopy->addAction(actListNumbers);
    Bars.mnuList->insertActions(ui->actCut, {actCopyList, actCopyListDescriptions});
    // Beside the other way of saving a section; the file import stays the menu's last entry.
    Bars.mnuExchange->insertAction(actImportFile, actSaveDocument);
}

// Rows that are not records, such as the way back to the parent folder, are dropped even when
// selected. That row selected together with one record thus counts as a single record for the
// methods below. The pointers are borrowed from the rows.
std::vector<const TDirectory*> TfDirectory::SelectedRecords() const {
    std::vector<const TDirectory*> records;
    for (TVirtualNode* node : ui->vst->SelectedVisibleNodes())
        if (const TDirectory* record = GetNodeObject(ui->vst, node); FFolder->IsRecord(record))
            records.push_back(record);
    return records;
}

// False means that fewer than two records are selected and nothing was done, so the caller can
// treat the single row. True means the command is dealt with, also when the user gave up filling
// the fields.
bool TfDirectory::CopyTitles() {
    const std::vector<const TDirectory*> records = SelectedRecords();
    if (records.size() < 2) return false;
    std::string text;
    // The break goes before each title but the first, so titles A and B give "A\r\nB" with none at
    // the end. Joining comes before filling, so the fields of all titles are asked for together.
    for (size_t i = 0; i < records.size(); ++i)
        text += (i ? "\r\n" : "") + records[i]->Title;
    if (!FillKvFieldsAsked(this, {&text})) return true;
    QGuiApplication::clipboard()->setText(ShowText(text));
    ShowStatusMessage(QStringLiteral("Скопировано записей: %1").arg(records.size()));
    return true;
}

// Chooses what a list or document is built from: several selected records, or else the focused row
// alone. The flag in a root asks for a folder's contents without the folder. An empty result means
// there is nothing to work on, and the callers stop.
std::vector<TOutlineRoot> TfDirectory::OutlineRoots(bool folderItself) const {
    std::vector<TOutlineRoot> roots;
    const std::vector<const TDirectory*> records = SelectedRecords();
    if (records.size() > 1) {
        // With several records each stands for itself, folders included, whatever folderItself
        // says.
        for (const TDirectory* record : records)
            roots.push_back({record->Id, false});
        return roots;
    }
    const TDirectory* focused = FocusedDirectory();
    if (!focused) return roots;
    switch (FFolder->KindOf(focused)) {
    case TRowKind::ParentEntry:
        // The way back stands for the folder now shown, not for the parent it leads to.
        roots.push_back({FFolder->FolderId(), !folderItself});
        break;
    case TRowKind::Record:
        // The flag can be set only for a folder: a plain record has no contents to take in its
        // place, so it is listed itself in both modes.
        roots.push_back({focused->Id, focused->IsFolder && !folderItself});
        break;
    default:
        break;
    }
    return roots;
}

// Fills the outline and returns true only when the read ran to its end. After false the user has
// already been told why, and the outline must not be used, as it may be partly filled.
bool TfDirectory::ReadOutline(const std::vector<TOutlineRoot>& roots, TKvOutline& outline) {
    const QString doing = QStringLiteral("Чтение раздела...");
    ShowProgress(doing);
    const TSectionWorkEnd end =
        RunSectionWork(this, doing, [&](std::stop_token stop, const TDirectoryProgress&) {
            return TDBDirectoryOutlineCmd::Run(roots, outline, nullptr, stop);
        });
    // The progress text is cleared before any outcome is shown; done later, this could overwrite
    // the message about the cancelled read.
    UpdateStatus();
    // Checked before Done, so that a read the user cancelled is not reported as a database
    // failure.
    if (end.Stopped) {
        ShowStatusMessage(QStringLiteral("Чтение раздела отменено."));
        return false;
    }
    if (!end.Done)
        ReportFailure(QStringLiteral("Не удалось прочитать раздел из базы данных."), end.Failure);
    return end.Done;
}

void TfDirectory::actCopyListExecute(QAction* sender) {
    const bool descriptions = sender->data().toInt() == 1;
    const std::vector<TOutlineRoot> roots = OutlineRoots(false);
    TKvOutline outline;
    if (roots.empty() || !ReadOutline(roots, outline)) return;
    // An empty folder leaves the clipboard as it was.
    if (outline.empty()) {
        ShowStatusMessage(QStringLiteral("Папка пуста: копировать нечего."));
        return;
    }
    std::vector<std::string*> texts;
    // Descriptions are gathered only when they will be copied, so nobody is asked to fill fields
    // in text that is left out.
    TextsOf(outline, descriptions, texts);
    if (!FillKvFieldsAsked(this, texts)) return;
    const TKvListMarks marks = globals::ListNumbers ? TKvListMarks::Numbers : TKvListMarks::Bullets;
    auto data = std::make_unique<QMimeData>();
    // Plain text and HTML are both made from the one filled outline, so an editor that pastes
    // either gets the same wording.
    data->setText(ShowText(KvOutlineText(outline, descriptions, marks)));
    data->setHtml(ShowText(KvOutlineHtml(outline, descriptions, marks)));
    // The clipboard takes ownership of the data, hence the release.
    QGuiApplication::clipboard()->setMimeData(data.release());
    ShowStatusMessage(QStringLiteral("Скопировано списком записей: %1").arg(CountItems(outline)));
}

void TfDirectory::actSaveDocumentExecute() {
    const std::vector<TOutlineRoot> roots = OutlineRoots(true);
    if (roots.empty()) return;
    const QStringList filters = {QStringLiteral("Документ OpenDocument (*.odt)"),
                                 QStringLiteral("Документ Word (*.docx)")};
    // Named after the focused record, or the shown folder when the selection or its way back
    // stands for the section.
    const TDirectory* focused = FocusedDirectory();
    // The count is tested first because several records may be selected with no row focused. With
    // fewer, the non-empty roots already prove that a row is focused, so its title can be read
    // below.
    const bool folderItself = SelectedRecords().size() > 1 || !FFolder->IsRecord(focused);
    const std::string title = folderItself ? FFolder->Folder().Title : focused->Title;
    // An index into filters: 0 is OpenDocument and 1 is Word. The order of the two lists and the
    // test for 1 below must stay in step.
    int filter = 0;
    QString path = filedialog::ChooseSave(this, QStringLiteral("Сохранить раздел как документ"),
                                          filters, {QStringLiteral("odt"), QStringLiteral("docx")},
                                          SectionFileName(title, QStringLiteral("odt")), filter);
    if (path.isEmpty()) return;
    // The extension typed decides; without one, the filter chosen.
    std::optional<TKvDocumentFormat> format =
        KvDocumentFormatOf(QFile::encodeName(path).toStdString());
    if (!format) {
        format = filter == 1 ? TKvDocumentFormat::Docx : TKvDocumentFormat::Odt;
        path +=
            *format == TKvDocumentFormat::Docx ? QStringLiteral(".docx") : QStringLiteral(".odt");
    }
    TKvOutline outline;
    // The section is read only after a path is chosen, so closing the dialog costs no database
    // work. Giving up here or at the fields leaves no file written.
    if (!ReadOutline(roots, outline)) return;
    std::vector<std::string*> texts;
    TextsOf(outline, true, texts);
    if (!FillKvFieldsAsked(this, texts)) return;
    std::string error;
    if (!WriteKvDocument(QFile::encodeName(path).toStdString(), *format, outline, error)) {
        msg::Error(this, QStringLiteral("Не удалось записать файл %1.\r\n%2")
                             .arg(QDir::toNativeSeparators(path), QString::fromUtf8(error)));
        return;
    }
    ShowStatusMessage(QStringLiteral("Сохранено: ") + QDir::toNativeSeparators(path));
}

// ---- Several records changed at once ----

namespace {

std::vector<int> IdsOf(const std::vector<const TDirectory*>& records) {
    std::vector<int> ids;
    for (const TDirectory* record : records)
        ids.push_back(record->Id);
    return ids;
}

} // namespace

// False leaves a single row to the caller. A refused confirmation returns true, because the
// command was handled and must not go on to delete the focused record alone.
bool TfDirectory::DeleteSelected() {
    const std::vector<const TDirectory*> records = SelectedRecords();
    if (records.size() < 2) return false;
    const QString count = RecordCountText(int(records.size()));
    if (!msg::Confirm(this, QStringLiteral("Удалить выбранные записи (%1) со всем, что в их "
                                           "папках?\r\nУдаленное попадает в корзину, откуда его "
                                           "можно восстановить.")
                                .arg(count)))
        return true;
    // As for one record: the focus goes to the next row that stays, else to the one before.
    TVirtualNode* focused = ui->vst->FocusedNode();
    // Zero means no neighbour found yet, and it ends either loop once set. With rows A, B, C, D
    // and B and C selected, focus on C gives D; with C and D selected and focus on D, nothing
    // follows, so the second loop skips C and gives B. This must be worked out before the
    // deletion.
    int neighbourId = 0;
    for (TVirtualNode* node = focused ? ui->vst->GetNext(focused) : nullptr; node && !neighbourId;
         node = ui->vst->GetNext(node))
        if (ui->vst->IsVisible(node) && !ui->vst->Selected(node))
            neighbourId = GetNodeObject(ui->vst, node)->Id;
    for (TVirtualNode* node = focused ? ui->vst->GetPrevious(focused) : nullptr;
         node && !neighbourId; node = ui->vst->GetPrevious(node))
        if (ui->vst->IsVisible(node) && !ui->vst->Selected(node))
            neighbourId = GetNodeObject(ui->vst, node)->Id;
    ShowOutcome(
        FEditor.DeleteMany(IdsOf(records), codec::FromQt(count), FFolder->FolderId(), neighbourId),
        QStringLiteral("Не удалось удалить записи. Ничего не удалено."));
    ui->vst->viewport()->update();
    return true;
}

bool TfDirectory::CutSelected() {
    const std::vector<const TDirectory*> records = SelectedRecords();
    if (records.size() < 2) return false;
    const QString count = RecordCountText(int(records.size()));
    FEditor.CutMany(IdsOf(records), codec::FromQt(count));
    // The rows stay in place after a cut, so the list is repainted and not reloaded.
    ui->vst->viewport()->update();
    ShowStatusMessage(QStringLiteral("Вырезано: ") + count);
    return true;
}

bool TfDirectory::DropSelected(TVirtualNode& source, const TDirectory& to, int parentId,
                               int afterId) {
    const std::vector<const TDirectory*> records = SelectedRecords();
    // Dragging a row outside the selection moves that row alone, so the selection is left out of
    // it and the caller gets false.
    if (records.size() < 2 || !ui->vst->Selected(&source)) return false;
    const std::vector<int> ids = IdsOf(records);
    // Dropped in a gap among themselves: they stay where they are.
    if (std::find(ids.begin(), ids.end(), afterId) != ids.end()) return true;
    const int shown = FFolder->FolderId();
    const int first = records.front()->Id;
    TChangeOutcome outcome = FEditor.MoveMany(ids, parentId, afterId,
                                              codec::FromQt(RecordCountText(int(records.size()))),
                                              shown, parentId == shown ? first : to.Id);
    if (!outcome.Done) {
        const TDirectory* focused = FocusedDirectory();
        // After a failed move the records are where they were, so the focus stays on the current
        // row instead of going to the target; 0 stands for no focused row.
        outcome.FocusId = focused ? focused->Id : 0;
    }
    ShowOutcome(outcome, QStringLiteral("Записи не перенесены. Ничего не изменено."));
    return true;
}
