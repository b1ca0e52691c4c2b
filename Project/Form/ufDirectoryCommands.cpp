// The directory window's record commands: each asks what it must (a dialog, a confirmation),
// hands the change to the editor and shows its outcome.
#include "codec/Codec.h"
#include "gui/FileDialog.h"
#include "gui/MessageBox.h"
#include "uDBBackup.h"
#include "uDBDirectoryExchange.h"
#include "uDirectoryDrop.h"
#include "uDirectoryRows.h"
#include "uKvCSV.h"
#include "uKvList.h"
#include "uSectionWork.h"
#include "uVTVUtils.h"
#include "ufDirectory.h"
#include "ufDirectoryParams.h"
#include "ui_ufDirectory.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

namespace {

QString ShowText(const std::string& text) {
    return codec::ToQt(text);
}

// Exchange texts kept as files: plain text, as the clipboard carries them. A section is looked
// for among every file, whatever name it was given: its first line tells what it is.
const QString SectionFiles = QStringLiteral("Раздел справочника (*.txt)");
const QString EveryFile = QStringLiteral("Все файлы (*)");

QString Quoted(const std::string& title) {
    return QStringLiteral("\"") + ShowText(title) + QStringLiteral("\"");
}

} // namespace

// The order of the steps matters. Forbidden characters become spaces before `simplified` joins
// runs of them and trims the ends, so a dot that stood behind them comes to the front and is
// removed next. The title "..a/b: c" with the suffix "txt" goes through "..a b  c", "..a b c" and
// "a b c" to "a b c.txt".
QString SectionFileName(const std::string& title, const QString& suffix) {
    QString name = ShowText(title);
    // Control characters are replaced along with the listed punctuation. A space takes the place
    // of each, so that words parted by a slash or a line break alone do not run together.
    for (QChar& c : name)
        if (c < QChar(u' ') || QStringView(u"/\\:*?\"<>|").contains(c)) c = u' ';
    name = name.simplified();
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    // Cyrillic letters take two bytes of a file name, which may hold 255.
    name = name.left(100).trimmed();
    return (name.isEmpty() ? QStringLiteral("Раздел") : name) + QLatin1Char('.') + suffix;
}

// ---- Create and edit ----

int TfDirectory::PlaceAfterFocused(bool binRowLast) const {
    // New records and pasted lists pass true for `binRowLast`, actPasteExecute passes false. With
    // no focused row, or on the way back, the place is the first in either case.
    const TDirectory* focused = FocusedDirectory();
    if (!focused) return DirectoryPlaceFirst;
    switch (FFolder->KindOf(focused)) {
    case TRowKind::Record:
        return focused->Id;
    case TRowKind::BinRow:
        return binRowLast ? DirectoryPlaceLast : DirectoryPlaceFirst;
    case TRowKind::ParentEntry:
        break;
    }
    return DirectoryPlaceFirst;
}

// Creating and editing share one dialog and part after it: a new record goes to StoreNewRecord, an
// existing one to the editor's Edit. The dialog works on the copy `edited`, so giving up leaves
// the shown record as it was.
void TfDirectory::actEditExecute(QAction* sender) {
    const int tag = sender->data().toInt();
    // `created` owns a new record, while `record` merely points at it or at the shown folder's own
    // record. Nothing may delete through `record`.
    std::unique_ptr<TDirectory> created;
    TDirectory* record = nullptr;
    if (tag > 0) {
        created = NewRecord(tag == 1);
        if (!created) return;
        record = created.get();
    } else {
        record = FocusedDirectory();
        if (!record) return;
        // The dialog shows, and the save writes, the description as stored.
        TCommandFailure failure;
        // A folder's rows may be shown before their descriptions are read, and saving a text that
        // was never read would lose the stored one. The id is copied before the report, because
        // the report may offer to reconnect, which rereads the folder and can leave `record`
        // pointing at nothing.
        if (record->DescriptionPending && !FFolder->ReadDescription(*record, failure)) {
            const int id = record->Id;
            ReportFailure(QStringLiteral("Не удалось прочитать запись из базы данных."), failure);
            ReloadFolder(FFolder->FolderId(), id);
            return;
        }
    }
    // The copy serves two ends. It is the state the editor compares with the database to notice
    // another user's change, and it outlives the shown record, which a reload may replace while
    // the dialog is open. `record` is not used below this line.
    const TDirectory opened = *record;
    // Made without an owner, so that it is centred on the screen; it is kept above this window,
    // which stays on top.
    auto dialog = std::make_unique<TfDirectoryParams>();
    dialog->SetOnlyWin1251(StoresOnlyWin1251(CommandDatabase));
    KeepAbove(dialog.get(), this);
    TDirectory edited = opened;
    dialog->SetDirectory(&edited);
    // Only a stored record can hold others, so a new one gets no counter. The id is captured by
    // value, as the dialog asks later. A failed count is passed on as false, without an error box
    // of its own.
    if (!created)
        dialog->SetHeldCount([this, id = opened.Id](int& count) {
            TCommandFailure ignored;
            return FFolder->CountHeld(id, count, ignored);
        });
    const int result = dialog->exec();
    // The dialog has no owner to hand the keyboard back to.
    activateWindow();
    if (result != QDialog::Accepted) return;
    if (created) {
        // The dialog filled in `edited`; `created` still has the texts it was made with and must
        // not be stored in its place.
        StoreNewRecord(edited);
        return;
    }
    // Only the texts are written, and not over someone else's change unasked.
    const TSaveOutcome outcome = FEditor.Edit(opened, edited, [this](const TDirectory& theirs) {
        msg::Box box;
        box.caption = QStringLiteral("Confirm");
        box.icon = msg::Icon::Confirmation;
        box.buttons = msg::Buttons::OkCancel;
        box.text = QStringLiteral("Пока вы редактировали запись, другой пользователь изменил "
                                  "ее. Его вариант:\r\n\r\n") +
                   ShowText(theirs.Title) +
                   (theirs.Description.empty()
                        ? QString()
                        : QStringLiteral("\r\n") + ShowText(theirs.Description)) +
                   QStringLiteral("\r\n\r\nЗаписать ваш вариант вместо него?");
        box.okText = QStringLiteral("Записать мой");
        box.cancelText = QStringLiteral("Оставить его");
        return msg::Show(this, box) == msg::Result::Ok;
    });
    // The window shows what the database holds, also after a failed write; a record saved is
    // shown as written, without reading the folder again.
    if (!outcome.Written || !ShowWritten(*outcome.Written))
        ReloadFolder(outcome.FolderId, outcome.FocusId);
    // The row or the folder has been refreshed by now, so the boxes below appear over what the
    // database holds. The two cases with an empty failure are refusals with no engine message to
    // add. KeptTheirs needs no box, since the user has just chosen it.
    switch (outcome.Save) {
    case TSaveResult::Saved:
    case TSaveResult::KeptTheirs:
        break;
    case TSaveResult::Gone:
        ReportFailure(QStringLiteral("Пока вы редактировали запись, другой пользователь "
                                     "удалил ее.\r\nИзменения не сохранены."),
                      {});
        break;
    case TSaveResult::ChangedAgain:
        ReportFailure(QStringLiteral("Запись снова изменена или удалена другим пользователем.\r\n"
                                     "Изменения не сохранены."),
                      {});
        break;
    case TSaveResult::Failed:
        ReportFailure(QStringLiteral("Не удалось сохранить запись в базе данных.\r\n"
                                     "Изменения не сохранены."),
                      outcome.Failure);
        break;
    case TSaveResult::HoldsRecords:
        ReportFailure(QStringLiteral("Папка осталась папкой: пока вы редактировали ее, в нее "
                                     "добавлены записи.\r\nИзменения не сохранены."),
                      outcome.Failure);
        break;
    }
}

std::unique_ptr<TDirectory> TfDirectory::NewRecord(bool folder) {
    TCommandFailure failure;
    std::unique_ptr<TDirectory> created = FEditor.NewRecord(FFolder->FolderId(), folder, failure);
    if (!created)
        ReportFailure(QStringLiteral("Не удалось получить номер для новой записи из базы "
                                     "данных.\r\nЗапись не создана."),
                      failure);
    return created;
}

void TfDirectory::StoreNewRecord(const TDirectory& created) {
    // The place is worked out now and not when the dialog was opened, so a row that took the focus
    // in the meantime counts.
    const TChangeOutcome outcome = FEditor.Create(created, PlaceAfterFocused(true));
    ShowOutcome(outcome, QStringLiteral("Не удалось сохранить запись в базе данных.\r\n"
                                        "Запись не создана."));
}

void TfDirectory::DoMoveDirectory(QAction* sender) {
    const TDirectory* record = FocusedDirectory();
    if (!record) return;
    TVirtualNode* node = ui->vst->FocusedNode();
    // The list's row and the model's index name the same record in two structures that must keep
    // the same order. Both are taken before Reorder, which changes the model's order.
    const int index = FFolder->Items().IndexOf(record);
    const int direction = sender->data().toInt();
    const TChangeOutcome outcome = FEditor.Reorder(*FFolder, index, direction);
    // Hidden rows count as neighbours here, as they do in the model. In the rows A, B, C with B
    // moved up, the list still has the old order, so the row before B is A, and B is attached
    // before it: B, A, C. Reading the folder again is not needed.
    if (outcome.Done) {
        // The model's rows moved already: the list's row follows them.
        TVirtualNode* neighbour =
            direction < 0 ? ui->vst->GetPrevious(node) : ui->vst->GetNext(node);
        ui->vst->MoveTo(node, neighbour,
                        direction < 0 ? TVTNodeAttachMode::Before : TVTNodeAttachMode::After);
        ui->vst->ScrollIntoView(node);
        return;
    }
    // No place to go is no failure.
    if (outcome.Failure.Kind == TFailureKind::None) return;
    // Nothing of the new order was stored: the list goes back to the stored one.
    ReloadFolder(FFolder->FolderId(), outcome.FocusId);
    ReportFailure(QStringLiteral("Не удалось сохранить новый порядок записей в базе данных.\r\n"
                                 "Записи показаны в прежнем порядке."),
                  outcome.Failure);
}

// This spares actEditExecute a reload after a plain change of texts. Every check comes before the
// first assignment, so a false answer leaves the row untouched and the caller can reload the
// folder instead.
bool TfDirectory::ShowWritten(const TDirectory& written) {
    TVirtualNode* node = FindNode(written.Id);
    TDirectory* shown = node ? GetNodeObject(ui->vst, node) : nullptr;
    // A row that changes its kind changes its place: the folder is read again.
    if (!shown || !FFolder->IsRecord(shown) || shown->IsFolder != written.IsFolder ||
        written.Title == ParentEntryTitle || shown->ParentId != written.ParentId)
        return false;
    // The texts go into the model's own record, which the row displays, so the list and the model
    // stay in step. The id, the parent and the kind were found equal above and need no copying.
    shown->Title = written.Title;
    shown->Description = written.Description;
    // The written description is complete. Left pending, it would be read from the database once
    // more at the next edit.
    shown->DescriptionPending = false;
    shown->Flags = written.Flags;
    FFolder->RowsMoved();
    ui->vst->ReinitNode(node);
    ui->vst->viewport()->update();
    SelectNode(ui->vst, node);
    // The new title may no longer match the text typed into the filter. Without a filter the saved
    // row cannot be hidden by it.
    ClearFilter();
    UpdateStatus();
    return true;
}

// ---- The clipboard exchange ----

bool TfDirectory::ExportSection(const TSectionDelivery& deliver, std::string& title) {
    const TDirectory* focused = FocusedDirectory();
    if (!focused) return false;
    // The work runs beside the window and must not depend on the shown record, which a reload
    // would replace. It reads from this copy instead.
    const TDirectory record = *focused;
    title = record.Title;
    const QString doing = QStringLiteral("Экспорт раздела...");
    ShowProgress(doing);
    // `read` tells two failures apart after the work has ended: a section that could not be read
    // is reported here, while a delivery that failed is left to the caller, who knows the reason.
    bool read = false;
    // The call returns once the work has ended, which is why the lambda may capture local
    // variables by reference. `stop` and `progress` are passed on to the export, so that it can be
    // cancelled and can show how far it is.
    const TSectionWorkEnd end =
        RunSectionWork(this, doing, [&](std::stop_token stop, const TDirectoryProgress& progress) {
            // The header has to be the first line, as the import recognises a section by its
            // start. The export adds the records' lines behind it.
            std::vector<std::string> lines = {DirectoryExchangeHeader};
            TDBResult exported =
                TDBDirectoryExportCmd::Run(record, 0, lines, nullptr, progress, stop);
            read = exported.Done;
            // A delivery that fails tells its own reason.
            if (read && !deliver(DirectoryExchangeBytes(JoinLines(lines))))
                return TDBResult::Failed({});
            return exported;
        });
    UpdateStatus();
    // A section stopped or not read whole is not handed on as if it were.
    if (end.Stopped) {
        ShowStatusMessage(QStringLiteral("Экспорт отменен."));
        return false;
    }
    if (!read) {
        ReportFailure(QStringLiteral("Не удалось прочитать раздел из базы данных. Раздел не "
                                     "экспортирован."),
                      end.Failure);
        return false;
    }
    // False here, with the section read and nothing stopped, means that `deliver` failed. No box
    // has been shown in that case.
    return end.Done;
}

void TfDirectory::actExportClipboardExecute() {
    QString text;
    std::string title;
    // Converted beside the window; the clipboard itself is the window's.
    if (!ExportSection(
            [&text](const std::string& section) {
                // The clipboard carries characters: the byte order mark stays as one.
                const bool marked = section.starts_with(Utf8ByteOrderMark);
                // A section that starts with the mark's bytes gets the single character U+FEFF
                // before its text. actImportClipboardExecute takes that character off again before
                // it checks the start.
                text = (marked ? QString(QChar(0xFEFF)) : QString()) +
                       codec::ToQt(DirectoryExchangeFromBytes(section));
                return true;
            },
            title))
        return;
    // `text` was filled beside the window and is read only after ExportSection has returned, so
    // the two threads do not use it at the same time.
    QGuiApplication::clipboard()->setText(text);
    msg::Information(this, ShowText(ExchangeExportedMessage(title)));
}

void TfDirectory::actExportFileExecute() {
    const TDirectory* focused = FocusedDirectory();
    if (!focused) return;
    const QString path = filedialog::Choose(this, true, QStringLiteral("Сохранить раздел в файл"),
                                            SectionFiles + QStringLiteral(";;") + EveryFile,
                                            SectionFileName(focused->Title, QStringLiteral("txt")),
                                            QStringLiteral("txt"));
    if (path.isEmpty()) return;
    // It turns false only when the file itself could not be written. After any other failed export
    // ExportSection has already told the user, and a second box would be wrong.
    bool written = true;
    QString failure;
    std::string title;
    const bool exported = ExportSection(
        [&](const std::string& section) {
            // The file is replaced only once the new text is whole on disk.
            QSaveFile file(path);
            // A short write counts as a failure, just like a failed open or commit. Without the
            // commit QSaveFile drops its temporary file, and an earlier file at this path keeps
            // its content.
            if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                file.write(section.data(), qint64(section.size())) == qint64(section.size()) &&
                file.commit())
                return true;
            written = false;
            // The reason is copied out here because `file` is destroyed when the lambda returns,
            // before the message is shown.
            failure = file.errorString();
            return false;
        },
        title);
    if (exported)
        msg::Information(this, ShowText(ExchangeExportedMessage(title)));
    else if (!written)
        msg::Error(this, QStringLiteral("Не удалось записать файл %1.\r\n%2")
                             .arg(QDir::toNativeSeparators(path), failure));
}

void TfDirectory::actImportClipboardExecute() {
    // The text is taken once, before the question. What the user agrees to is what gets imported,
    // even if another program changes the clipboard while the box is open.
    QString clipboard = QGuiApplication::clipboard()->text();
    if (clipboard.startsWith(QChar(0xFEFF))) clipboard.remove(0, 1);
    // Its start tells what it is: the whole text is converted beside the window.
    if (!IsDirectoryExchangeStart(
            codec::FromQt(clipboard.left(qsizetype(DirectoryExchangeStartLength))))) {
        msg::Information(this, codec::ToQt(ExchangeNoDataMessage()));
        return;
    }
    if (!msg::InformationOkCancel(this, codec::ToQt(ExchangeImportConfirmMessage()))) return;
    ImportSection([clipboard](std::string& text, std::string&) {
        text = codec::FromQt(clipboard);
        return true;
    });
}

void TfDirectory::actImportFileExecute() {
    const QString path =
        filedialog::Choose(this, false, QStringLiteral("Загрузить раздел из файла"),
                           EveryFile + QStringLiteral(";;") + SectionFiles);
    if (!path.isEmpty()) ImportSectionFile(path);
}

void TfDirectory::ImportSectionFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        msg::Error(this, QStringLiteral("Не удалось прочитать файл %1.\r\n%2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
        return;
    }
    // A file far beyond any section is no exchange text: it is not read into memory whole.
    constexpr qint64 LargestSection = qint64(256) * 1024 * 1024;
    // The file holds the exchange text as the clipboard commands make it.
    const QByteArray bytes = file.size() <= LargestSection ? file.readAll() : QByteArray();
    // A file over the limit also ends here, because its `bytes` were left empty. The limit is
    // 268,435,456 bytes, and a file of exactly that size is still read.
    if (!IsDirectoryExchangeStart(std::string_view(bytes.constData(), size_t(bytes.size())))) {
        msg::Information(this, codec::ToQt(ExchangeNoDataMessage()));
        return;
    }
    if (!msg::InformationOkCancel(this, codec::ToQt(ExchangeImportConfirmMessage()))) return;
    // QByteArray shares its data between copies, so capturing it by value keeps the bytes alive
    // for the work without doubling them in memory.
    ImportSection([bytes](std::string& text, std::string&) {
        text =
            DirectoryExchangeFromBytes(std::string_view(bytes.constData(), size_t(bytes.size())));
        return true;
    });
}

void TfDirectory::ImportSection(const TSectionText& read) {
    // The target folder, its title and the focused id are copied before the work starts. The
    // import, the reload and the final message then speak of the same folder, whatever the window
    // shows in the meantime. Without a focused row the id is 0, and the reload focuses the first
    // row.
    const TDirectory* focused = FocusedDirectory();
    const int focusId = focused ? focused->Id : 0;
    const int folderId = FFolder->FolderId();
    const std::string folderTitle = FFolder->Folder().Title;
    const QString doing = QStringLiteral("Импорт записей...");
    ShowProgress(doing);
    std::vector<std::string> lines;
    TImportResult stored;
    // Asked before the work starts, so the job beside the window uses a plain value and does not
    // touch the window's database.
    const bool onlyWin1251 = StoresOnlyWin1251(CommandDatabase);
    const TSectionWorkEnd end =
        RunSectionWork(this, doing, [&](std::stop_token stop, const TDirectoryProgress& progress) {
            std::string text;
            if (!read(text, stored.Error)) return TDBResult::Failed(Refusal(stored.Error));
            // Refused before anything is stored: an older directory would refuse them midway.
            if (const std::string bad = onlyWin1251 ? codec::NotInWin1251(text) : std::string();
                !bad.empty()) {
                stored.Error = UnstorableCharactersMessage(bad);
                return TDBResult::Failed(Refusal(stored.Error));
            }
            lines = SplitLines(text);
            // The lines now hold the whole content. Releasing the text before the long storing
            // step avoids keeping a large section in memory twice.
            text = std::string();
            stored = TDirectoryEditor::StoreImport(lines, folderId, progress, stop);
            return stored.Stored;
        });
    // Also when the job never ran (no connection of its own): its reason is the job's.
    if (!end.Done) {
        // A job that failed before StoreImport leaves `stored` without a result, so the job's own
        // failure is put in. `stored.Error` is kept, as it may hold the refusal of the text.
        stored.Stored = TDBResult::Failed(end.Failure);
        stored.Stopped = end.Stopped;
    }
    // It runs after success, failure and cancelling alike and turns them into one outcome. The
    // lines are moved in, so neither they nor `stored` may be used afterwards.
    const TImportOutcome outcome =
        FEditor.FinishImport(std::move(stored), std::move(lines), folderId);
    UpdateStatus();
    if (outcome.Stopped) {
        ShowStatusMessage(QStringLiteral("Импорт отменен, справочник не изменен."));
        return;
    }
    // Also after a failure: the window shows what the database holds.
    ReloadFolder(folderId, focusId);
    if (!outcome.Done) {
        // The engine's reason, when the storage failed, goes below the import's own.
        ReportFailure(codec::ToQt(ExchangeImportFailedMessage(outcome.ImportError)),
                      outcome.Failure);
        return;
    }
    msg::Information(
        this, codec::ToQt(ExchangeImportedMessage(folderId, folderTitle, outcome.RecordCount)));
}

void TfDirectory::actPasteListExecute() {
    TKvList list;
    QString error;
    // Nothing has been stored while the list is read and checked, so both refusals simply return.
    // `error` holds the text for either of them.
    switch (ReadKvListText(QGuiApplication::clipboard()->text(), list, error,
                           StoresOnlyWin1251(CommandDatabase))) {
    case TKvListRead::Read:
        break;
    case TKvListRead::Unstorable:
        msg::Error(this, error);
        return;
    case TKvListRead::Refused:
        msg::Information(this, error);
        return;
    }
    if (!msg::Confirm(this, ShowText(KvListConfirmMessage(list)))) return;
    const int folderId = FFolder->FolderId();
    // The place is taken after the question, from the row focused at that moment. `folderId` is
    // kept for the reload below, which also follows a failed import.
    const TImportOutcome outcome = FEditor.ImportList(list, folderId, PlaceAfterFocused(true));
    if (outcome.Stopped) {
        ShowStatusMessage(QStringLiteral("Вставка отменена, справочник не изменен."));
        return;
    }
    ReloadFolder(folderId, outcome.FocusId);
    if (!outcome.Done) ReportFailure(ShowText(outcome.ImportError), outcome.Failure);
}

// ---- The bin ----

int TfDirectory::NeighbourId() const {
    // Rows below are tried first, then rows above, and rows hidden by the filter are skipped. With
    // A, B, C visible, B gives C, and C gives B; a lone row gives 0. Callers must ask before the
    // change, while the focused row is still in the list.
    TVirtualNode* focused = ui->vst->FocusedNode();
    if (!focused) return 0;
    for (TVirtualNode* node = ui->vst->GetNext(focused); node; node = ui->vst->GetNext(node))
        if (ui->vst->IsVisible(node)) return GetNodeObject(ui->vst, node)->Id;
    for (TVirtualNode* node = ui->vst->GetPrevious(focused); node;
         node = ui->vst->GetPrevious(node))
        if (ui->vst->IsVisible(node)) return GetNodeObject(ui->vst, node)->Id;
    return 0;
}

void TfDirectory::actDeleteExecute() {
    const TDirectory* record = FocusedDirectory();
    if (!record) return;
    // Several selected records are handled together only outside the bin. In the bin the focused
    // record alone is deleted for good.
    if (!InBin() && DeleteSelected()) return;
    // Title and id are copied because the questions and the reload after the change can outlast
    // the shown record.
    const std::string title = record->Title;
    const int id = record->Id;
    const QString quoted = Quoted(title);
    if (InBin()) {
        if (!msg::Confirm(this, QStringLiteral("Удалить запись %1 навсегда?\r\nВосстановить ее "
                                               "будет нельзя.")
                                    .arg(quoted)))
            return;
        const TLongOutcome outcome = FEditor.Purge(id, NeighbourId());
        if (outcome.Stopped)
            ShowStatusMessage(QStringLiteral("Удаление отменено, справочник не изменен."));
        else
            ShowOutcome(outcome, QStringLiteral("Не удалось удалить запись."));
        return;
    }
    QString question = QStringLiteral("Удалить запись %1?").arg(quoted);
    if (record->IsFolder) {
        // The number below the folder goes into the question, so that the user knows how much
        // leaves with it. If it cannot be read, nothing is deleted. A count of 0 gives the wording
        // for an empty folder.
        int below = 0;
        TCommandFailure failure;
        if (!FFolder->CountBelow(id, below, failure)) {
            ReportFailure(QStringLiteral("Не удалось прочитать папку из базы данных."), failure);
            return;
        }
        question = below == 0 ? QStringLiteral("Удалить пустую папку %1?").arg(quoted)
                              : QStringLiteral("Удалить папку %1 и все, что в ней (%2)?")
                                    .arg(quoted, RecordCountText(below));
    }
    question += QStringLiteral("\r\nУдаленное попадает в корзину, откуда его можно восстановить.");
    if (!msg::Confirm(this, question)) return;
    ShowOutcome(FEditor.Delete(id, title, FFolder->FolderId(), NeighbourId()),
                QStringLiteral("Не удалось удалить запись."));
    // The mark of a record moved into the bin is gone with it.
    ui->vst->viewport()->update();
}

void TfDirectory::actRestoreExecute() {
    const TDirectory* record = FocusedDirectory();
    if (!record) return;
    // The title is needed for the message after ShowOutcome, which shows the folder anew and may
    // replace the record.
    const std::string title = record->Title;
    const TRestoreOutcome outcome = FEditor.Restore(record->Id, title, NeighbourId());
    if (outcome.Stopped) {
        ShowStatusMessage(QStringLiteral("Восстановление отменено, справочник не изменен."));
        return;
    }
    ShowOutcome(outcome, QStringLiteral("Не удалось восстановить запись."));
    if (!outcome.Done) return;
    // A record that landed somewhere other than its former folder is announced in a box that must
    // be closed. The expected result gets just a passing status message.
    if (outcome.FormerFolderLost)
        msg::Information(this, ShowText(DirectoryRestoredToTopMessage(title)));
    else
        ShowStatusMessage(QStringLiteral("Восстановлено: ") + ShowText(title));
}

void TfDirectory::actEmptyBinExecute() {
    int count = 0;
    TCommandFailure failure;
    if (!FFolder->CountBin(count, failure)) {
        ReportFailure(QStringLiteral("Не удалось прочитать корзину из базы данных."), failure);
        return;
    }
    if (!msg::Confirm(this, QStringLiteral("Очистить корзину?\r\nВсе, что в ней (%1), будет "
                                           "удалено навсегда.")
                                .arg(RecordCountText(count))))
        return;
    // The neighbour is fixed before the backup, and the lambda carries it by value, since the
    // change runs when the backup is done. The folder's id, by contrast, is read when the change
    // runs.
    const int neighbourId = NeighbourId();
    AfterBackup(TBackupReason::BeforeEmptyingBin, [this, neighbourId] {
        const TLongOutcome outcome = FEditor.EmptyBin(FFolder->FolderId(), neighbourId);
        if (outcome.Stopped)
            ShowStatusMessage(QStringLiteral("Очистка корзины отменена, справочник не изменен."));
        else
            ShowOutcome(outcome, QStringLiteral("Не удалось очистить корзину."));
    });
}

// ---- Cut and paste, drag and drop ----

void TfDirectory::actCutExecute() {
    const TDirectory* record = FocusedDirectory();
    if (!record) return;
    if (CutSelected()) return;
    // Nothing is moved or stored yet. The editor remembers the record, and the repaint lets the
    // list show the mark.
    FEditor.Cut(record->Id, record->Title);
    ui->vst->viewport()->update();
    ShowStatusMessage(QStringLiteral("Вырезано: ") + ShowText(FEditor.CutTitle()));
}

void TfDirectory::ClearCut() {
    FEditor.ClearCut();
    ui->vst->viewport()->update();
}

void TfDirectory::actPasteExecute() {
    // A record cannot be placed after itself. If record 12 is cut and still focused, `afterId` is
    // 12, which is among the cut ids, so the mark is cleared and nothing moves.
    const int afterId = PlaceAfterFocused(false);
    const std::vector<int>& cut = FEditor.CutIds();
    if (std::find(cut.begin(), cut.end(), afterId) != cut.end()) {
        ClearCut();
        return;
    }
    const TDirectory* focused = FocusedDirectory();
    ShowOutcome(FEditor.Paste(FFolder->FolderId(), afterId, focused ? focused->Id : 0),
                QStringLiteral("Запись не перенесена."));
}

bool TfDirectory::DropTarget(const TDirectory& from, const TDirectory& to, TVTDropPosition position,
                             int& parentId, int& afterId) const {
    if (&from == &to || !FFolder->IsRecord(&from)) return false;
    switch (FFolder->KindOf(&to)) {
    case TRowKind::ParentEntry:
        parentId = FFolder->Folder().ParentId;
        afterId = DirectoryPlaceLast;
        return true;
    case TRowKind::BinRow:
        return false;
    case TRowKind::Record:
        break;
    }
    // Only a drop right on a folder puts the record inside it. A drop on an entry goes on to the
    // reorder below and counts as a drop under that entry.
    if (to.IsFolder && position == TVTDropPosition::On) {
        parentId = to.Id;
        afterId = DirectoryPlaceLast;
        return true;
    }
    // Between rows: a reorder among its own kind, as Ctrl+Up and Ctrl+Down do.
    if (to.IsFolder != from.IsFolder) return false;
    parentId = FFolder->FolderId();
    // A drop above a row is turned into "after the previous row of the same kind". With entries 5,
    // 7, 9, dragging 9 above 7 gives 5. Dragging 7 above 9 gives 7 itself, so the answer is false
    // and nothing is stored.
    afterId = position == TVTDropPosition::Above
                  ? FFolder->PreviousOfKind(FFolder->Items().IndexOf(&to), from.IsFolder)
                  : to.Id;
    return afterId != from.Id;
}

bool TfDirectory::vstDragOver(const QMimeData& data, TVirtualNode* source, TVirtualNode* target,
                              TVTDropPosition position) const {
    if (InBin()) return false;
    // Without a source row the drag comes from outside the list. Text and files are accepted over
    // any row, because the target plays no part in where they go.
    if (!source) return data.hasText() || data.hasUrls();
    const TDirectory* from = GetNodeObject(ui->vst, source);
    const TDirectory* to = GetNodeObject(ui->vst, target);
    // DropTarget fills these two, but only its answer is used here. vstDragDrop asks the same
    // method, so both judge a single row's drop by the same rules.
    int parentId = 0;
    int afterId = 0;
    // Rows dragged together are not dropped on one of them.
    if (to && ui->vst->Selected(source) && ui->vst->Selected(target) &&
        SelectedRecords().size() > 1)
        return false;
    return from && to && DropTarget(*from, *to, position, parentId, afterId);
}

void TfDirectory::vstDragDrop(const QMimeData& data, TVirtualNode* source, TVirtualNode* target,
                              TVTDropPosition position) {
    if (InBin()) return;
    if (!source) {
        // A file dropped from a file manager is offered for import as a section.
        const QList<QUrl> urls = data.urls();
        // Only the first file of a drop is imported. A link that is not a local file is treated as
        // dropped text.
        if (!urls.isEmpty() && urls.first().isLocalFile()) {
            // Only when the command would run.
            ActionListUpdate();
            if (actImportFile->isEnabled()) ImportSectionFile(urls.first().toLocalFile());
        } else
            DropText(data.text());
        return;
    }
    const TDirectory* from = GetNodeObject(ui->vst, source);
    const TDirectory* to = GetNodeObject(ui->vst, target);
    int parentId = 0;
    int afterId = 0;
    if (!from || !to || !DropTarget(*from, *to, position, parentId, afterId)) return;
    // Several selected rows are moved by DropSelected as one step. It returns false for a single
    // row, which is then moved below.
    if (DropSelected(*source, *to, parentId, afterId)) return;
    const int shown = FFolder->FolderId();
    // A record moved into another folder leaves the list: the row it was dropped on keeps the
    // focus.
    TChangeOutcome outcome = FEditor.Move(from->Id, parentId, afterId, from->Title, shown,
                                          parentId == shown ? from->Id : to->Id);
    // After a failure the dragged record is still in its old place, so the focus stays on the row
    // that has it now. The id is 0 when no row has it.
    if (!outcome.Done) {
        const TDirectory* focused = FocusedDirectory();
        outcome.FocusId = focused ? focused->Id : 0;
    }
    ShowOutcome(outcome, QStringLiteral("Запись не перенесена."));
}

void TfDirectory::DropText(const QString& text) {
    TDirectory dropped;
    QString refusal;
    if (!RecordFromDroppedText(text, dropped, refusal, StoresOnlyWin1251(CommandDatabase))) {
        msg::Error(this, refusal + QStringLiteral("\r\nЗапись не создана."));
        return;
    }
    if (!msg::Confirm(this, QStringLiteral("Создать запись \"%1\" из перетащенного текста?")
                                .arg(ShowText(dropped.Title))))
        return;
    // The new id is drawn only after the user has agreed, so a declined drop asks the database for
    // none. The record made here brings its id and folder, and just the two texts are copied from
    // `dropped`.
    std::unique_ptr<TDirectory> created = NewRecord(false);
    if (!created) return;
    created->Title = dropped.Title;
    created->Description = dropped.Description;
    StoreNewRecord(*created);
}

// ---- Undo ----

void TfDirectory::actUndoExecute() {
    // Undoing an import removes the imported records without passing through the bin, so a backup
    // comes first. Redo needs none here and goes straight to UndoStep.
    if (FEditor.UndoDeletesForGood())
        AfterBackup(TBackupReason::BeforeUndoingImport, [this] { UndoStep(false); });
    else
        UndoStep(false);
}

void TfDirectory::actRedoExecute() {
    UndoStep(true);
}

void TfDirectory::UndoStep(bool redo) {
    const TLongOutcome outcome = redo ? FEditor.Redo() : FEditor.Undo();
    if (outcome.Stopped) {
        ShowStatusMessage(redo ? QStringLiteral("Повтор прерван, справочник не изменен.")
                               : QStringLiteral("Отмена прервана, справочник не изменен."));
        return;
    }
    // The reload goes to the folder the undone change names, which may be another one than the
    // shown folder, so that the user sees what was changed.
    if (outcome.Done) {
        ReloadFolder(outcome.FolderId, outcome.FocusId);
        ShowStatusMessage((redo ? QStringLiteral("Повторено: ") : QStringLiteral("Отменено: ")) +
                          ShowText(outcome.Description));
        return;
    }
    // After a failure the window stays in the shown folder on the same row, but rereads it,
    // because the records may have changed since they were loaded.
    const TDirectory* focused = FocusedDirectory();
    ReloadFolder(FFolder->FolderId(), focused ? focused->Id : 0);
    const QString what = redo ? QStringLiteral("Повторить") : QStringLiteral("Отменить");
    // A refusal means the directory no longer allows it; anything else is the storage's failure.
    if (outcome.Failure.Kind == TFailureKind::Refused)
        ReportFailure(what + QStringLiteral(" это изменение нельзя: с тех пор запись изменилась.\r\n"
                                            "Ничего не изменено."),
                      outcome.Failure);
    else
        ReportFailure(what + QStringLiteral(" это изменение не удалось.\r\nНичего не изменено."),
                      outcome.Failure);
}
