#include "ufDirectory.h"

#include "codec/Codec.h"
#include "gui/Application.h"
#include "gui/MessageBox.h"
#include "gui/Shell.h"
#include "gui/WaitCursor.h"
#include "uBackupScheduler.h"
#include "uDirectoryRows.h"
#include "uDirectoryWatcher.h"
#include "uGlobals.h"
#include "uKvControlFunctions.h"
#include "uQuickPaste.h"
#include "uSectionWork.h"
#include "uSpTBXUtils.h"
#include "uVTVUtils.h"
#include "udmRes.h"
#include "ufAboutZUL.h"
#include "ufDirectorySearch.h"
#include "ufKvFields.h"
#include "ufRVHelp.h"
#include "ui_ufDirectory.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>

TfDirectory* fDirectory = nullptr;

namespace {

QString ShowText(const std::string& text) {
    return codec::ToQt(text);
}

} // namespace

TfDirectory::TfDirectory(std::unique_ptr<TDirectoryFolder> folder, QWidget* parent)
    : TfSimpleForm(parent), ui(std::make_unique<Ui::TfDirectory>()), FSession(std::move(folder)),
      FFolder(&FSession.Folder()), FEditor(FSession.Editor()),
      FWatcher(new TDirectoryWatcher(this)) {
    ui->setupUi(this);
    fDirectory = this;
    tmrCopy = new QTimer(this);
    tmrCopy->setInterval(2000);
    tmrStart = new QTimer(this);
    tmrStart->setInterval(50);
    connect(tmrStart, &QTimer::timeout, this, &TfDirectory::tmrStartTimer);
    connect(tmrCopy, &QTimer::timeout, this, &TfDirectory::tmrCopyTimer);
    // Long changes run beside the window, with their progress and Отмена.
    FEditor.RunLong = [this](const char* doing, const TDirectoryEditor::TLongWork& work,
                             bool& stopped) {
        const QString what = QString::fromUtf8(doing);
        ShowProgress(what);
        const TSectionWorkEnd end = RunSectionWork(this, what, work);
        UpdateStatus();
        stopped = end.Stopped;
        return end.Done ? TDBResult::Ok() : TDBResult::Failed(end.Failure);
    };
    SetupActions();
    Bars = TDirectoryBars::Build(this, *ui, actFind);
    Bars.mnuExchange->addAction(actPasteList);
    Bars.mnuExchange->addSeparator();
    Bars.mnuExchange->addAction(actExportFile);
    Bars.mnuExchange->addAction(actImportFile);
    SetupLists();
    connect(Bars.btnCopy, &QToolButton::clicked, this,
            [this] { ExecuteAction(ui->actCopyToClipboard); });
    connect(Bars.btnSite, &QToolButton::clicked, this, &TfDirectory::btnSiteClick);
    FormCreate();
    SetupTeam();
    Bars.mnuHelp->addSeparator();
    Bars.mnuHelp->addAction(actStayOnTop);
    OnApplicationIdle(this, [this] { ActionListUpdate(); });
}

TfDirectory::~TfDirectory() {
    // No news of changes may arrive for a window that is going.
    StopListening();
    FQuickPaste.reset();
    FormDestroy();
}

// ---- Design ----

void TfDirectory::SetupActions() {
    struct TActionDesign {
        QAction* action;
        int picture;
        int tag;
        QList<QKeySequence> shortcuts;
    };
    actFind = new QAction(QStringLiteral("Найти"), this);
    actFind->setObjectName(QStringLiteral("actFind"));
    actFind->setToolTip(QStringLiteral("Найти запись во всем справочнике"));
    actPasteList = new QAction(QStringLiteral("Вставить список"), this);
    actPasteList->setObjectName(QStringLiteral("actPasteList"));
    actPasteList->setToolTip(QStringLiteral(
        "Вставить список из буфера обмена: каждая строка - запись, отступ - вложенная папка"));
    actExportFile = new QAction(QStringLiteral("Сохранить раздел в файл..."), this);
    actExportFile->setObjectName(QStringLiteral("actExportFile"));
    actExportFile->setToolTip(
        QStringLiteral("Сохранить выбранный раздел в файл, чтобы передать его в другой справочник"));
    actImportFile = new QAction(QStringLiteral("Загрузить раздел из файла..."), this);
    actImportFile->setObjectName(QStringLiteral("actImportFile"));
    actImportFile->setToolTip(
        QStringLiteral("Загрузить раздел, сохраненный в файл другим справочником, в текущую папку"));
    actStayOnTop = new QAction(QStringLiteral("Поверх других окон"), this);
    actStayOnTop->setObjectName(QStringLiteral("actStayOnTop"));
    actStayOnTop->setToolTip(
        QStringLiteral("Окно справочника остается поверх окон других программ"));
    actStayOnTop->setCheckable(true);
    addAction(actStayOnTop);
    // The keypad's Enter counts as Enter.
    const TActionDesign design[] = {
        {ui->actEdit, 1, 0, {Qt::Key_F2, Qt::Key_F4}},
        {ui->actDelete, 2, 0, {Qt::Key_F8, Qt::Key_Delete}},
        {ui->actEscapeToParent, 37, 0, {Qt::Key_Backspace, Qt::CTRL | Qt::Key_PageUp}},
        {ui->actEnterToChilds, 36, 0, {Qt::Key_Return, Qt::Key_Enter, Qt::CTRL | Qt::Key_PageDown}},
        {ui->actNew, 0, 2, {Qt::Key_Insert, Qt::CTRL | Qt::Key_N}},
        {ui->actNewFolder, 0, 1, {Qt::CTRL | Qt::Key_Insert, Qt::CTRL | Qt::SHIFT | Qt::Key_N}},
        {ui->actUserGuide, 11, 0, {Qt::Key_F1}},
        {ui->actMoveUp, 3, -1, {Qt::CTRL | Qt::Key_Up}},
        {ui->actMoveDown, 4, 1, {Qt::CTRL | Qt::Key_Down}},
        {ui->actWordWrap, 45, 0, {}},
        {ui->actCopyToClipboard,
         5,
         0,
         {Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}},
        {ui->actExportClipboard, 5, 0, {}},
        {ui->actImportClipboard, 6, 0, {}},
        {ui->actLicense, 44, 0, {}},
        {ui->actAbout, 11, 0, {}},
        {ui->actShowButtonCaptions, 48, 0, {}},
        {actFind, 7, 0, {Qt::CTRL | Qt::Key_F}},
        {ui->actCut, -1, 0, {Qt::CTRL | Qt::Key_X}},
        {ui->actPaste, 6, 0, {Qt::CTRL | Qt::Key_V}},
        {actPasteList, 6, 0, {Qt::CTRL | Qt::SHIFT | Qt::Key_V}},
        {actExportFile, 5, 0, {}},
        {actImportFile, 6, 0, {}},
        {ui->actRestore, 36, 0, {Qt::CTRL | Qt::Key_R}},
        {ui->actEmptyBin, 2, 0, {}},
        {ui->actUndo, -1, 0, {Qt::CTRL | Qt::Key_Z}},
        {ui->actRedo, -1, 0, {Qt::CTRL | Qt::Key_Y, Qt::CTRL | Qt::SHIFT | Qt::Key_Z}},
    };
    for (const TActionDesign& d : design) {
        d.action->setIcon(dmRes->Picture(d.picture));
        d.action->setData(d.tag);
        d.action->setShortcuts(d.shortcuts);
        d.action->setShortcutContext(Qt::WindowShortcut);
        // Every action is the window's, also those shown only in a menu.
        addAction(d.action);
    }
    Bind(ui->actEdit, &TfDirectory::actEditExecute);
    Bind(ui->actNew, &TfDirectory::actEditExecute);
    Bind(ui->actNewFolder, &TfDirectory::actEditExecute);
    Bind(ui->actMoveUp, &TfDirectory::DoMoveDirectory);
    Bind(ui->actMoveDown, &TfDirectory::DoMoveDirectory);
    Bind(ui->actCopyToClipboard, &TfDirectory::actCopyToClipboardExecute);
    Bind(ui->actEscapeToParent, &TfDirectory::actEscapeToParentExecute);
    Bind(ui->actEnterToChilds, &TfDirectory::actEnterToChildsExecute);
    Bind(ui->actWordWrap, &TfDirectory::actWordWrapExecute);
    Bind(ui->actShowButtonCaptions, &TfDirectory::actShowButtonCaptionsExecute);
    Bind(ui->actUserGuide, &TfDirectory::actUserGuideExecute);
    Bind(ui->actLicense, &TfDirectory::actLicenseExecute);
    Bind(ui->actAbout, &TfDirectory::actAboutExecute);
    Bind(ui->actExportClipboard, &TfDirectory::actExportClipboardExecute);
    Bind(ui->actImportClipboard, &TfDirectory::actImportClipboardExecute);
    Bind(actPasteList, &TfDirectory::actPasteListExecute);
    Bind(actExportFile, &TfDirectory::actExportFileExecute);
    Bind(actImportFile, &TfDirectory::actImportFileExecute);
    Bind(actFind, &TfDirectory::BeginSearch);
    Bind(ui->actDelete, &TfDirectory::actDeleteExecute);
    Bind(ui->actRestore, &TfDirectory::actRestoreExecute);
    Bind(ui->actEmptyBin, &TfDirectory::actEmptyBinExecute);
    Bind(ui->actCut, &TfDirectory::actCutExecute);
    Bind(ui->actPaste, &TfDirectory::actPasteExecute);
    Bind(ui->actUndo, &TfDirectory::actUndoExecute);
    Bind(ui->actRedo, &TfDirectory::actRedoExecute);
    Bind(actStayOnTop, &TfDirectory::actStayOnTopExecute);
}

void TfDirectory::Bind(QAction* action, void (TfDirectory::*handler)()) {
    connect(action, &QAction::triggered, this, [this, action, handler] {
        ActionListUpdate();
        if (action->isEnabled()) (this->*handler)();
    });
}

void TfDirectory::Bind(QAction* action, void (TfDirectory::*handler)(QAction*)) {
    connect(action, &QAction::triggered, this, [this, action, handler] {
        ActionListUpdate();
        if (action->isEnabled()) (this->*handler)(action);
    });
}

void TfDirectory::ExecuteAction(QAction* action) {
    ActionListUpdate();
    if (action->isEnabled()) action->trigger();
}

bool TfDirectory::eventFilter(QObject* watched, QEvent* event) {
    // A key is matched against the shortcuts of enabled actions: bring the rules up to date
    // first, as the keys of one burst arrive without an idle moment between them.
    if (event->type() == QEvent::ShortcutOverride) ActionListUpdate();
    // The first rows are painted: their folders' counts come next.
    if (FCountsAfterPaint && watched == FCountsAfterPaint && event->type() == QEvent::Paint) {
        FCountsAfterPaint->removeEventFilter(this);
        FCountsAfterPaint = nullptr;
        QTimer::singleShot(0, this, &TfDirectory::FillCounts);
    }
    return TfSimpleForm::eventFilter(watched, event);
}

// ---- Life of the window ----

void TfDirectory::FormCreate() {
    SetHintPauses(100, 50, 10000);
    PrepareTree(ui->vst);
    ui->vst->OnGetText = [this](TVirtualNode* node, int) {
        const TDirectory* record = GetNodeObject(ui->vst, node);
        return record ? RowText(*FFolder, *record) : QString();
    };
    ui->vst->OnGetHint = [this](TVirtualNode* node, int) {
        TDirectory* record = GetNodeObject(ui->vst, node);
        return record ? RowHint(*FFolder, *record) : QString();
    };
    ui->vst->OnGetAccessibleText = [this](TVirtualNode* node, int) {
        const TDirectory* record = GetNodeObject(ui->vst, node);
        return record ? RowAccessibleText(*FFolder, *record, FEditor.CutIds()) : QString();
    };
    ui->vst->OnGetAccessibleDescription = [this](TVirtualNode* node, int) {
        TDirectory* record = GetNodeObject(ui->vst, node);
        return record ? RowAccessibleDescription(*FFolder, *record) : QString();
    };
    ui->vst->OnPaintText = [this](TVirtualNode* node, int, QFont& font) {
        if (const TDirectory* record = GetNodeObject(ui->vst, node))
            RowFont(*record, FEditor.CutIds(), font);
    };
    ui->vst->OnBeforeCellPaint = [this](QPainter& painter, TVirtualNode* node, int,
                                        const QRect& rect) {
        if (const TDirectory* record = GetNodeObject(ui->vst, node))
            PaintRowBackground(painter, *FFolder, *record, FEditor.CutIds(),
                               ui->vst->AbsoluteIndex(node), rect, ui->vst->palette());
    };
    ui->vst->OnInitNode = [this](TVirtualNode* node) {
        ui->vst->SetMultiLine(node, ui->actWordWrap->isChecked());
    };
    ui->vst->OnMeasureItem = [this](TVirtualNode* node, int& height) {
        height = ui->actWordWrap->isChecked()
                     ? std::max(ui->vst->ComputeNodeHeight(node, 0) + 4,
                                ui->vst->DefaultNodeHeight())
                     : ui->vst->DefaultNodeHeight();
    };
    ui->vst->OnKeyPress = [this](char32_t key) { vstKeyPress(key); };
    ui->vst->OnColumnDblClick = [this](int column) { vstColumnDblClick(column); };
    ui->vst->OnGetDragText = [this](TVirtualNode* node) {
        const TDirectory* record = GetNodeObject(ui->vst, node);
        return record ? ShowText(record->Title) : QString();
    };
    ui->vst->OnDragOver = [this](const QMimeData& data, TVirtualNode* source, TVirtualNode* target,
                                 TVTDropPosition position) {
        return vstDragOver(data, source, target, position);
    };
    ui->vst->OnDragDrop = [this](const QMimeData& data, TVirtualNode* source, TVirtualNode* target,
                                 TVTDropPosition position) {
        vstDragDrop(data, source, target, position);
    };
    ui->vst->EnableDragDrop();
    ui->vst->setColumnWidth(0, 545);
    FSearch = new TfDirectorySearch(FSession, this);
    FSearch->hide();
    ui->layMain->insertWidget(ui->layMain->indexOf(ui->vst), FSearch, 1);
    connect(FSearch, &TfDirectorySearch::Jump, this, &TfDirectory::JumpToRecord);
    connect(FSearch, &TfDirectorySearch::CopyRequested, this,
            [this] { ExecuteAction(ui->actCopyToClipboard); });
    connect(FSearch, &TfDirectorySearch::Leave, this, &TfDirectory::EndSearch);
    connect(FSearch, &TfDirectorySearch::FoundChanged, this, &TfDirectory::UpdateStatus);
    FSearch->Field()->setAccessibleName(QStringLiteral("Поиск по всему справочнику"));
    FSearch->Results()->setAccessibleName(QStringLiteral("Найденные записи"));
    Bars.OrderTabs(*ui, {FSearch->Field(), FSearch->Results(), ui->vst});
    // A menu shows its commands enabled as they are at this moment.
    for (QMenu* menu : {Bars.mnuList, Bars.mnuNew, Bars.mnuHelp, Bars.mnuExchange})
        connect(menu, &QMenu::aboutToShow, this, &TfDirectory::ActionListUpdate);
    ui->actWordWrap->setChecked(globals::DirectoryWordWrap);
    actWordWrapExecute();
    ui->actShowButtonCaptions->setChecked(globals::ShowButtonCaptions);
    actShowButtonCaptionsExecute();
    actStayOnTop->setChecked(globals::StayOnTop);
    setWindowTitle(ShowText(globals::Title));
}

bool TfDirectory::OpenDirectory() {
    if (!fDirectory->InitView()) return false;
    fDirectory->ApplyStayOnTop();
    return true;
}

void TfDirectory::showEvent(QShowEvent* event) {
    TfSimpleForm::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TfDirectory::FormShow() {
    QFont windowFont = font();
    windowFont.setPointSize(globals::FontSize);
    setFont(windowFont);
    QFont headerFont = ui->vst->header()->font();
    headerFont.setPointSize(globals::FontSize);
    ui->vst->header()->setFont(headerFont);
    ui->vst->SetDefaultNodeHeight(ui->vst->font().pointSize() * 20 / 8);
    SetNodesHeight(ui->vst, ui->vst->DefaultNodeHeight());
    SetItemsFontSize(this, globals::FontSize);
    // Placed before it is mapped, so that it comes up where the user left it.
    FShownAt.start();
    FPlacedAsKept = PlaceAsKept();
    // The user guide opens by itself once per settings file: the mark is cleared first, so a
    // guide that cannot be shown does not come back at every start.
    // It opens once the window itself is up, so that the guide comes up above it.
    if (globals::IsFirstStart) {
        globals::IsFirstStart = false;
        QTimer::singleShot(0, this, &TfDirectory::actUserGuideExecute);
    }
    tmrStart->start();
}

void TfDirectory::FormDestroy() {
    KeepWindowState();
    // The rows go first: they refer to the model's records.
    ui->vst->Clear();
    FFolder->Clear();
    if (fDirectory == this) fDirectory = nullptr;
}

// ---- Loading and navigation ----

bool TfDirectory::LoadFolder(int folderId, TCommandFailure& failure, bool counts) {
    return FFolder->Load(folderId, failure, counts);
}

bool TfDirectory::GetParentId(int id, int& parentId, TCommandFailure& failure) {
    return FFolder->ParentOf(id, parentId, failure);
}

// The top level has no row with Id 0 to focus, so its first row is selected; its chain is empty
// and no filter is active yet: the common reload does exactly what the first showing needs. The
// rows show first, their folders' counts of children right after: a district's top level has a
// great many records below it to count.
bool TfDirectory::InitView() {
    // The folder the user worked in last, while it is still there; else the top level. A kept
    // folder that cannot be read gives way to the top level without a word.
    bool shown = false;
    FStartFolder = 0;
    if (globals::LastFolder > 0 && FFolder->FolderExists(globals::LastFolder)) {
        TCommandFailure ignored;
        shown = TryReloadFolder(globals::LastFolder, 0, ignored, false);
        if (shown) FStartFolder = globals::LastFolder;
    }
    if (!shown) shown = ReloadFolder(0, 0, false);
    if (shown && FFolder->CountsPending() && !FCountsAfterPaint) {
        FCountsAfterPaint = ui->vst->viewport();
        FCountsAfterPaint->installEventFilter(this);
    }
    return shown;
}

void TfDirectory::FillCounts() {
    // Another folder read since came with its counts.
    if (!FFolder->CountsPending()) return;
    TCommandFailure failure;
    if (!FFolder->LoadCounts(failure)) {
        // Read again whole; a failure then is told as any other read's.
        const TDirectory* focused = FocusedDirectory();
        ReloadFolder(FFolder->FolderId(), focused ? focused->Id : 0);
        return;
    }
    for (TVirtualNode* node = ui->vst->GetFirst(); node; node = ui->vst->GetNext(node))
        ui->vst->ReinitNode(node);
    ui->vst->viewport()->update();
    if (!FFolder->Filter().empty()) ApplyFilter(FFolder->Filter());
    UpdateStatus();
}

bool TfDirectory::ReloadFolder(int folderId, int focusId, bool counts) {
    TCommandFailure failure;
    {
        const TWaitCursor wait;
        const int shown = FFolder->FolderId();
        if (TryReloadFolder(folderId, focusId, failure, counts)) return true;
        // The folder that was shown comes back when it still can be read, so the user stays
        // where he was; otherwise the list stays empty rather than half filled.
        if (folderId != shown) {
            TCommandFailure ignored;
            TryReloadFolder(shown, folderId, ignored);
        }
    }
    ReportFailure(QStringLiteral("Не удалось прочитать папку из базы данных."), failure);
    return false;
}

bool TfDirectory::TryReloadFolder(int folderId, int focusId, TCommandFailure& failure,
                                  bool counts) {
    ClearList();
    if (LoadFolder(folderId, failure, counts)) {
        AddNodes(ui->vst, FFolder->Items());
        AfterFolderChange(folderId, focusId);
        FWatcher->FolderShown();
        return true;
    }
    UpdateStatus();
    return false;
}

void TfDirectory::ShowOutcome(const TChangeOutcome& outcome, const QString& sentence) {
    ReloadFolder(outcome.FolderId, outcome.FocusId);
    if (!outcome.Done) ReportFailure(sentence, outcome.Failure);
}

void TfDirectory::ClearList() {
    ui->vst->Clear();
    FFolder->Clear();
}

void TfDirectory::AfterFolderChange(int, int focusId) {
    FocusById(focusId);
    if (!ui->vst->FocusedNode()) SelectNode(ui->vst, ui->vst->GetFirst());
    ClearFilter();
    UpdateStatus();
}

void TfDirectory::EnterFolder() {
    const TDirectory* focused = FocusedDirectory();
    if (!focused || !focused->IsFolder) return;
    if (FFolder->KindOf(focused) == TRowKind::ParentEntry) {
        ExecuteAction(ui->actEscapeToParent);
        return;
    }
    ReloadFolder(focused->Id, focused->Id);
}

void TfDirectory::GoToParent() {
    const int left = FFolder->FolderId();
    int parentId = 0;
    TCommandFailure failure;
    if (!GetParentId(left, parentId, failure)) {
        ReportFailure(QStringLiteral("Не удалось прочитать папку из базы данных."), failure);
        return;
    }
    ReloadFolder(parentId, left);
}

void TfDirectory::actEnterToChildsExecute() {
    EnterFolder();
}

void TfDirectory::actEscapeToParentExecute() {
    GoToParent();
}

// ---- Filter and status ----

void TfDirectory::ApplyFilter(const std::string& text) {
    ui->vst->BeginUpdate();
    struct TEndUpdate {
        TVirtualStringTree* list;
        ~TEndUpdate() { list->EndUpdate(); }
    } endUpdate{ui->vst};
    FFolder->SetFilter(text);
    const bool filtering = !text.empty();
    bool matched = false;
    for (TVirtualNode* node = ui->vst->GetFirst(); node; node = ui->vst->GetNext(node)) {
        // The rows stand in the model's order.
        const int row = ui->vst->AbsoluteIndex(node);
        const bool visible = FFolder->RowMatches(row);
        if (filtering && visible && !matched && !TitledAsParentEntry(*FFolder->Items().Items(row)))
            matched = SelectNode(ui->vst, node);
        ui->vst->SetVisible(node, visible);
    }
}

void TfDirectory::ClearFilter() {
    ApplyFilter({});
}

void TfDirectory::UpdateStatus() {
    const QString chain = ShowText(FFolder->Chain().ChainText(true));
    Bars.lblDirChain->setText(chain);
    // The found records show their own paths.
    ui->tbDirChain->setVisible(!chain.isEmpty() && !Searching());
    if (Searching()) {
        // Until the first results are in, the number is not known yet.
        Bars.lblCount->setText(FSearch->Found() < 0
                                   ? QStringLiteral("Найдено: ")
                                   : QStringLiteral("Найдено: %1").arg(FSearch->Found()));
        Bars.lblFilter->clear();
        return;
    }
    Bars.lblCount->setText(QStringLiteral("Кол-во: %1").arg(FFolder->RecordCount()));
    const std::string& filter = FFolder->Filter();
    Bars.lblFilter->setText(filter.empty() ? QString()
                                           : QStringLiteral("Фильтр: ") + ShowText(filter));
}

TDirectory* TfDirectory::FocusedDirectory() const {
    return GetFocusedObject(ui->vst);
}

TVirtualNode* TfDirectory::FindNode(int id) const {
    for (TVirtualNode* node = ui->vst->GetFirst(); node; node = ui->vst->GetNext(node)) {
        const TDirectory* record = GetNodeObject(ui->vst, node);
        if (record && record->Id == id) return node;
    }
    return nullptr;
}

void TfDirectory::FocusById(int id) {
    if (TVirtualNode* node = FindNode(id)) SelectNode(ui->vst, node);
}

void TfDirectory::ActionListUpdate() {
    const TDirectory* focused = FocusedDirectory();
    const TRowKind focusedKind = focused ? FFolder->KindOf(focused) : TRowKind::Record;
    // The folder's rows are out of sight while searching: nothing acts on them then.
    const bool onRows = !Searching();
    const bool filterActive = !FFolder->Filter().empty();
    const bool atTopLevel = FFolder->FolderId() == 0;
    const bool folderFocused = focused && focused->IsFolder;
    const bool parentEntryFocused = focused && focusedKind == TRowKind::ParentEntry;
    const bool inBin = InBin();
    const bool binRowFocused = focused && focusedKind == TRowKind::BinRow;
    const bool recordFocused = focused && focusedKind == TRowKind::Record;
    // A stored record titled "..." is shown like the way back up and, like it, not edited.
    const bool dotsFocused = focused && TitledAsParentEntry(*focused);
    // A record the filter hides is not acted on unseen.
    const bool focusedShown = recordFocused && ui->vst->IsVisible(ui->vst->FocusedNode());
    // A change waiting for its backup comes first: no other one deletes in between.
    const bool backingUp = FBackups && FBackups->Busy();
    // Each action is set once, to its final state: an action switched back and forth would be
    // repainted at every idle moment.
    const auto set = [onRows](QAction* action, bool enabled) {
        action->setEnabled(onRows && enabled);
    };
    set(ui->actEscapeToParent, !filterActive && !atTopLevel);
    // The bin's records are shown one level deep: its folders are not entered.
    set(ui->actEnterToChilds, folderFocused && (!inBin || parentEntryFocused));
    set(ui->actEdit, recordFocused && !inBin && !dotsFocused);
    set(ui->actDelete, focusedShown);
    set(ui->actNew, !inBin);
    set(ui->actNewFolder, !inBin);
    set(ui->actMoveUp, !inBin);
    set(ui->actMoveDown, !inBin);
    set(ui->actExportClipboard, !inBin && !binRowFocused);
    // An import runs beside the window, whose loop would let the waiting change in meanwhile.
    set(ui->actImportClipboard, !backingUp && !inBin);
    set(actPasteList, !inBin);
    set(actExportFile, !inBin && !binRowFocused);
    set(actImportFile, !backingUp && !inBin);
    set(actCopyList, focused && !binRowFocused && !inBin);
    set(actCopyListDescriptions, focused && !binRowFocused && !inBin);
    set(actSaveDocument, focused && !binRowFocused && !inBin);
    set(ui->actCut, focusedShown && !inBin);
    set(ui->actPaste, FEditor.CutId() != 0 && !inBin);
    set(ui->actRestore, inBin && recordFocused);
    set(ui->actEmptyBin, !backingUp && (binRowFocused || (inBin && FFolder->Items().Count() > 1)));
    set(ui->actUndo, !backingUp && FEditor.CanUndo());
    set(ui->actRedo, !backingUp && FEditor.CanRedo());
    // In the bin, Restore takes the toolbar place of the commands that do not apply there.
    ui->actRestore->setVisible(inBin);
    ui->actNew->setVisible(!inBin);
    ui->actEdit->setVisible(!inBin);
}

// ---- The list's keys ----

namespace {

// Printable ASCII and the Cyrillic letters of Windows-1251 ("А" to "я"); of the rest of that
// code page nothing (Ё and ё among it); every printable character beyond it, so that letters of
// other alphabets can be typed.
bool TypedIntoFilter(char32_t key) {
    if (key >= 32 && key <= 126) return true;
    std::string byte;
    std::string utf8;
    codec::AppendUtf8(utf8, key);
    if (codec::ToWin1251(utf8, byte)) return static_cast<unsigned char>(byte[0]) >= 192;
    return QChar::isPrint(key);
}

} // namespace

void TfDirectory::vstKeyPress(char32_t key) {
    std::string filter = FFolder->Filter();
    if (key == 8) {
        // The whole last character, not the last byte of it.
        filter.resize(
            codec::LeftChars(filter, codec::CharCount(filter) - (filter.empty() ? 0 : 1)).size());
    } else if (key == 27) {
        // The filter goes first; then the mark of a record to be moved.
        if (filter.empty() && FEditor.CutId() != 0) ClearCut();
        filter.clear();
    } else if (TypedIntoFilter(key)) {
        codec::AppendUtf8(filter, key);
    } else {
        return;
    }
    ApplyFilter(filter);
    UpdateStatus();
}

void TfDirectory::vstColumnDblClick(int) {
    const TDirectory* focused = FocusedDirectory();
    if (!focused) return;
    ExecuteAction(focused->IsFolder ? ui->actEnterToChilds : ui->actCopyToClipboard);
}

void TfDirectory::actCopyToClipboardExecute() {
    if (Searching()) {
        if (const std::optional<TSearchResult> found = FSearch->Current()) CopyTitle(found->Title);
        return;
    }
    if (CopyTitles()) return;
    if (const TDirectory* record = FocusedDirectory()) CopyTitle(record->Title);
}

void TfDirectory::CopyTitle(const std::string& title) {
    std::string text = title;
    if (!FillKvFieldsAsked(this, {&text})) return;
    QGuiApplication::clipboard()->setText(ShowText(text));
    ShowStatusMessage(QStringLiteral("Скопировано: ") + ShowText(text));
}

void TfDirectory::ShowStatusMessage(const QString& text) {
    Bars.lblFilter->setText(text);
    // A second message while one shows does not prolong it.
    if (!tmrCopy->isActive()) tmrCopy->start();
}

void TfDirectory::tmrCopyTimer() {
    tmrCopy->stop();
    UpdateStatus();
}

void TfDirectory::ShowProgress(const QString& text) {
    Bars.lblFilter->setText(text);
    // The loop is busy with the long action: the bar is painted now, without taking input.
    ui->sb1->repaint();
}

// ---- Switches, the site and help ----

void TfDirectory::actWordWrapExecute() {
    globals::DirectoryWordWrap = ui->actWordWrap->isChecked();
    ui->vst->SetVariableNodeHeight(ui->actWordWrap->isChecked());
    ui->vst->ReinitNode(nullptr);
    ui->vst->viewport()->update();
}

void TfDirectory::actShowButtonCaptionsExecute() {
    globals::ShowButtonCaptions = ui->actShowButtonCaptions->isChecked();
    ui->tb->setToolButtonStyle(ui->actShowButtonCaptions->isChecked() ? Qt::ToolButtonTextUnderIcon
                                                                      : Qt::ToolButtonIconOnly);
}

void TfDirectory::btnSiteClick() {
    shell::OpenWebAddress(ShowText(globals::MakeProductLink(globals::SiteURL)));
}

void TfDirectory::actUserGuideExecute() {
    ShowHelp(5);
}

void TfDirectory::actLicenseExecute() {
    ShowHelp(6);
}

void TfDirectory::ShowHelp(unsigned code) {
    TfRVHelp::ShowHelp(code);
    // The help window stays on top like this one: it is raised over it and takes the keyboard.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* help = qobject_cast<TfRVHelp*>(window); help && help->isVisible()) {
            help->raise();
            help->activateWindow();
        }
}

void TfDirectory::actAboutExecute() {
    TfSimpleForm::ShowModalForm<TfAboutZUL>(this);
}
