#include "ufDirectory.h"

#include "codec/Win1251.h"
#include "gui/Application.h"
#include "gui/MessageBox.h"
#include "gui/Shell.h"
#include "gui/WaitCursor.h"
#include "uDBDirectory.h"
#include "uDBDirectoryBin.h"
#include "uDirectoryDrop.h"
#include "uDirectoryUndo.h"
#include "uGlobals.h"
#include "uKvCSV.h"
#include "uKvControlFunctions.h"
#include "uSpTBXUtils.h"
#include "uVTVUtils.h"
#include "udmRes.h"
#include "ufAboutZUL.h"
#include "ufDirectoryParams.h"
#include "ufDirectorySearch.h"
#include "ufRVHelp.h"
#include "ui_ufDirectory.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>

TfDirectory* fDirectory = nullptr;

namespace {

// Colours of the window's design.
const QColor StripeColor(255, 251, 240);
const QColor FilterColor(255, 0, 0);
const QColor ChainColor(0, 128, 0);
const QColor SiteColor(0, 0, 255);
// The bin's row and the row of a record marked to be moved.
const QColor BinColor(255, 228, 225);
const QColor CutColor(222, 222, 222);

QString ShowText(const std::string& text) {
    return win1251::ToUnicode(text);
}

// What follows a row's title: a folder's number of records.
std::string CountSuffix(const TDirectory& record) {
    if (!record.IsFolder || record.Title == ParentEntryTitle) return {};
    return " (" + std::to_string(record.ChildCount) + ")";
}

// A row's text: the title, and a folder's number of records after it.
std::string RowText(const TDirectory& record) {
    return record.Title + CountSuffix(record);
}

// "1 запись", "3 записи", "5 записей".
QString RecordCountText(int count) {
    const int lastTwo = count % 100;
    const int last = count % 10;
    const char* word = "записей";
    if (lastTwo < 11 || lastTwo > 14) {
        if (last == 1)
            word = "запись";
        else if (last >= 2 && last <= 4)
            word = "записи";
    }
    return QStringLiteral("%1 ").arg(count) + QString::fromUtf8(word);
}

// Where a record of the bin came from, and when it was deleted.
std::string BinOrigin(const TDirectoryBinItem& item) {
    std::string from;
    if (item.FormerFolderLost)
        from = win1251::FromUtf8("прежней папки больше нет");
    else if (item.FormerPath.empty())
        from = win1251::FromUtf8("из верхнего уровня");
    else
        from = win1251::FromUtf8("из ") + item.FormerPath;
    return "   [" + from + win1251::FromUtf8(", удалено ") + item.DeletedAt + "]";
}

// Spaces and control characters off both ends.
std::string Trim(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

// A style sheet keeps the colour through changes of the application's style.
void SetTextColor(QWidget* widget, const QColor& color) {
    widget->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
}

} // namespace

TfDirectory::TfDirectory(fb::Transaction* readTransaction, QWidget* parent)
    : TfSimpleForm(parent), ui(std::make_unique<Ui::TfDirectory>()),
      FReadTransaction(readTransaction) {
    ui->setupUi(this);
    fDirectory = this;
    tmrCopy = new QTimer(this);
    tmrCopy->setInterval(2000);
    tmrStart = new QTimer(this);
    tmrStart->setInterval(50);
    connect(tmrStart, &QTimer::timeout, this, &TfDirectory::tmrStartTimer);
    connect(tmrCopy, &QTimer::timeout, this, &TfDirectory::tmrCopyTimer);
    SetupActions();
    BuildBars();
    FormCreate();
    SetupTeam();
    OnApplicationIdle(this, [this] { ActionListUpdate(); });
}

TfDirectory::~TfDirectory() {
    // No news of changes may arrive for a window that is going.
    StopListening();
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
    Bind(actFind, &TfDirectory::BeginSearch);
    Bind(ui->actDelete, &TfDirectory::actDeleteExecute);
    Bind(ui->actRestore, &TfDirectory::actRestoreExecute);
    Bind(ui->actEmptyBin, &TfDirectory::actEmptyBinExecute);
    Bind(ui->actCut, &TfDirectory::actCutExecute);
    Bind(ui->actPaste, &TfDirectory::actPasteExecute);
    Bind(ui->actUndo, &TfDirectory::actUndoExecute);
    Bind(ui->actRedo, &TfDirectory::actRedoExecute);
}

void TfDirectory::BuildBars() {
    // Main toolbar: narrow margins, so that every button fits the window's design width.
    ui->tb->setStyleSheet(QStringLiteral("QToolButton { padding: 1px; }"
                                         "QToolButton::menu-indicator { image: none; }"));
    btnCopy = new QToolButton(ui->tb);
    btnCopy->setText(QStringLiteral("Скопировать"));
    btnCopy->setToolTip(QStringLiteral("Скопировать в буфер обмена для вставки в документ"));
    btnCopy->setIcon(ui->actCopyToClipboard->icon());
    btnCopy->setAutoRaise(true);
    btnCopy->setFocusPolicy(Qt::NoFocus);
    btnCopy->setIconSize(ui->tb->iconSize());
    connect(btnCopy, &QToolButton::clicked, this,
            [this] { ExecuteAction(ui->actCopyToClipboard); });
    connect(ui->actCopyToClipboard, &QAction::enabledChanged, btnCopy, &QWidget::setEnabled);
    ui->tb->addWidget(btnCopy);
    ui->tb->addSeparator();
    ui->tb->addAction(ui->actEscapeToParent);
    ui->tb->addAction(ui->actEnterToChilds);
    ui->tb->addSeparator();
    mnuNew = new QMenu(this);
    mnuNew->addAction(ui->actNewFolder);
    ui->actNew->setMenu(mnuNew);
    ui->tb->addAction(ui->actNew);
    ui->tb->addAction(ui->actEdit);
    ui->tb->addAction(ui->actDelete);
    // Shown only in the bin.
    ui->tb->addAction(ui->actRestore);
    ui->vst->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    auto* separator2 = new QAction(this);
    separator2->setSeparator(true);
    ui->vst->addActions({ui->actCut, ui->actPaste, separator, ui->actDelete, ui->actRestore,
                         ui->actEmptyBin, separator2, ui->actUndo, ui->actRedo});
    ui->tb->addSeparator();
    ui->tb->addAction(actFind);
    FToolbarSpacer = new QWidget(ui->tb);
    FToolbarSpacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ui->tb->addWidget(FToolbarSpacer);

    btnSite = new QToolButton(ui->tb);
    QString site = ShowText(globals::SiteURL);
    btnSite->setText(site.replace(QLatin1Char('&'), QStringLiteral("&&")));
    btnSite->setToolTip(QStringLiteral("Посмотреть что нового на сайте Кирвен"));
    btnSite->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnSite->setAutoRaise(true);
    btnSite->setFocusPolicy(Qt::NoFocus);
    btnSite->setCursor(Qt::PointingHandCursor);
    QFont siteFont = btnSite->font();
    siteFont.setUnderline(true);
    btnSite->setFont(siteFont);
    SetTextColor(btnSite, SiteColor);
    connect(btnSite, &QToolButton::clicked, this, &TfDirectory::btnSiteClick);
    ui->tb->addWidget(btnSite);

    btnHelp = new QToolButton(ui->tb);
    btnHelp->setText(QStringLiteral("Помощь"));
    btnHelp->setIcon(dmRes->Picture(11));
    btnHelp->setIconSize(ui->tb->iconSize());
    btnHelp->setAutoRaise(true);
    btnHelp->setFocusPolicy(Qt::NoFocus);
    btnHelp->setPopupMode(QToolButton::InstantPopup);
    mnuHelp = new QMenu(this);
    mnuHelp->addAction(ui->actUserGuide);
    mnuHelp->addSeparator();
    mnuHelp->addAction(ui->actLicense);
    mnuHelp->addAction(ui->actAbout);
    btnHelp->setMenu(mnuHelp);
    ui->tb->addWidget(btnHelp);
    for (QToolButton* button : {btnCopy, btnHelp})
        connect(ui->tb, &QToolBar::toolButtonStyleChanged, button,
                &QToolButton::setToolButtonStyle);

    // Chain bar: shown only while it has text.
    lblDirChain = new QLabel(ui->tbDirChain);
    lblDirChain->setTextFormat(Qt::PlainText);
    lblDirChain->setMinimumHeight(23);
    lblDirChain->setContentsMargins(4, 0, 4, 0);
    // Takes the bar's width; a long chain is cut at the window's edge, it never widens it.
    lblDirChain->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    lblDirChain->setMinimumWidth(1);
    SetTextColor(lblDirChain, ChainColor);
    ui->tbDirChain->addWidget(lblDirChain);
    ui->tbDirChain->hide();

    // Status bar.
    lblCount = new QLabel(QStringLiteral("Кол-во: "), ui->sb1);
    lblCount->setTextFormat(Qt::PlainText);
    lblCount->setToolTip(QStringLiteral("Количество записей в текущей папке"));
    lblCount->setContentsMargins(4, 0, 4, 0);
    ui->sb1->addWidget(lblCount);
    ui->sb1->addSeparator();
    ui->sb1->addAction(ui->actMoveUp);
    ui->sb1->addAction(ui->actMoveDown);
    ui->sb1->addSeparator();
    btnExchange = new QToolButton(ui->sb1);
    btnExchange->setText(QStringLiteral("Экспорт/импорт записей"));
    btnExchange->setToolTip(btnExchange->text());
    btnExchange->setIcon(dmRes->Picture(46));
    btnExchange->setIconSize(ui->sb1->iconSize());
    btnExchange->setAutoRaise(true);
    btnExchange->setFocusPolicy(Qt::NoFocus);
    btnExchange->setPopupMode(QToolButton::InstantPopup);
    btnExchange->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mnuExchange = new QMenu(this);
    mnuExchange->addAction(ui->actExportClipboard);
    mnuExchange->addAction(ui->actImportClipboard);
    btnExchange->setMenu(mnuExchange);
    ui->sb1->addWidget(btnExchange);
    ui->sb1->addSeparator();
    ui->sb1->addAction(ui->actWordWrap);
    ui->sb1->addAction(ui->actShowButtonCaptions);
    ui->sb1->addSeparator();
    lblFilter = new QLabel(ui->sb1);
    lblFilter->setTextFormat(Qt::PlainText);
    lblFilter->setContentsMargins(4, 0, 4, 0);
    lblFilter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    lblFilter->setMinimumWidth(1);
    lblFilter->setToolTip(
        QStringLiteral("С помощью фильтра можно отобразить в списке только необходимые записи.\n"
                       "Принцип работы: если часть введенного текста есть в название записи, то "
                       "запись остается видимой, остальные скрываются.\n"
                       "Фильтр отменяется по нажатию клавиши ESCAPE.\n"
                       "При нажатий на клавишу BACKSPACE стирается последняя введенная в фильтр "
                       "буква.\n"));
    SetTextColor(lblFilter, FilterColor);
    ui->sb1->addWidget(lblFilter);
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
    return TfSimpleForm::eventFilter(watched, event);
}

// ---- Life of the window ----

void TfDirectory::FormCreate() {
    SetHintPauses(100, 50, 10000);
    FFilter.clear();
    PrepareTree(ui->vst);
    ui->vst->OnGetText = [this](TVirtualNode* node, int column) {
        return vstGetText(node, column);
    };
    ui->vst->OnGetHint = [this](TVirtualNode* node, int column) {
        return vstGetHint(node, column);
    };
    ui->vst->OnPaintText = [this](TVirtualNode* node, int column, QFont& font) {
        vstPaintText(node, column, font);
    };
    ui->vst->OnBeforeCellPaint = [this](QPainter& painter, TVirtualNode* node, int column,
                                        const QRect& rect) {
        vstBeforeCellPaint(painter, node, column, rect);
    };
    ui->vst->OnInitNode = [this](TVirtualNode* node) { vstInitNode(node); };
    ui->vst->OnMeasureItem = [this](TVirtualNode* node, int& height) {
        vstMeasureItem(node, height);
    };
    ui->vst->OnKeyPress = [this](unsigned char key) { vstKeyPress(key); };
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
    FUndo = std::make_unique<TDirectoryUndoStack>();
    ui->vst->setColumnWidth(0, 545);
    FSearch = new TfDirectorySearch(this);
    FSearch->hide();
    ui->layMain->insertWidget(ui->layMain->indexOf(ui->vst), FSearch, 1);
    connect(FSearch, &TfDirectorySearch::Jump, this, &TfDirectory::JumpToRecord);
    connect(FSearch, &TfDirectorySearch::CopyRequested, this,
            [this] { ExecuteAction(ui->actCopyToClipboard); });
    connect(FSearch, &TfDirectorySearch::Leave, this, &TfDirectory::EndSearch);
    connect(FSearch, &TfDirectorySearch::FoundChanged, this, &TfDirectory::UpdateStatus);
    FFolder = std::make_unique<TDirectory>();
    FItems = std::make_unique<TDirectoryList>();
    FChain = std::make_unique<TDirectoryList>();
    ui->actWordWrap->setChecked(globals::DirectoryWordWrap);
    actWordWrapExecute();
    ui->actShowButtonCaptions->setChecked(globals::ShowButtonCaptions);
    actShowButtonCaptionsExecute();
    setWindowTitle(ShowText(globals::Title));
}

bool TfDirectory::OpenDirectory() {
    if (!fDirectory->InitView()) return false;
    fDirectory->setWindowFlag(Qt::WindowStaysOnTopHint, true);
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
    // The user guide opens by itself once per settings file: the mark is cleared first, so a
    // guide that cannot be shown does not come back at every start.
    // It opens once the window itself is up, so that the guide comes up above it.
    if (globals::IsFirstStart) {
        globals::IsFirstStart = false;
        QTimer::singleShot(0, this, &TfDirectory::actUserGuideExecute);
    }
    tmrStart->start();
}

void TfDirectory::tmrStartTimer() {
    tmrStart->stop();
    // Every button of the main toolbar stays in sight: the design width grows by what the
    // buttons beyond the original set take, and only when they do not fit. The buttons have
    // their styled sizes once the window is up.
    const QMargins margins = ui->tb->contentsMargins() + ui->tb->layout()->contentsMargins();
    int toolbarWidth = margins.left() + margins.right();
    for (QAction* action : ui->tb->actions()) {
        const QWidget* item = ui->tb->widgetForAction(action);
        if (action->isVisible() && item && item != FToolbarSpacer)
            toolbarWidth += item->sizeHint().width() + ui->tb->layout()->spacing();
    }
    if (width() < toolbarWidth) resize(toolbarWidth, height());
    MoveToCorner();
}

void TfDirectory::MoveToCorner() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect frame = frameGeometry();
    move(screen->geometry().width() - frame.width(),
         screen->availableGeometry().height() - frame.height());
}

void TfDirectory::FormDestroy() {
    // The rows go first: they refer to records of FItems.
    ui->vst->Clear();
    FChain.reset();
    FFolder.reset();
    FItems.reset();
    if (fDirectory == this) fDirectory = nullptr;
}

// ---- Loading and navigation ----

int TfDirectory::LoadFolder(int folderId) {
    FBinItems.clear();
    if (folderId == DirectoryBinId) {
        LoadBin();
        return folderId;
    }
    if (folderId > 0) {
        auto parentEntry = TDirectory::CreateFolder(folderId);
        parentEntry->Title = ParentEntryTitle;
        FItems->Add(std::move(parentEntry));
    }
    // A folder that cannot be read goes up as the error it met, as a failed load always has.
    if (!TDBDirectoryFolderReadCmd::Run(*FItems, folderId, FReadTransaction))
        throw fb::Error(LastCommandError());
    if (folderId == 0) {
        int binCount = 0;
        if (!TDBDirectoryBinCountCmd::Run(binCount, FReadTransaction))
            throw fb::Error(LastCommandError());
        if (binCount > 0) {
            auto bin = TDirectory::CreateFolder(DirectoryBinId);
            bin->Title = DirectoryBinTitle();
            bin->ChildCount = binCount;
            FItems->Add(std::move(bin));
        }
    }
    FFolder->Clear();
    if (folderId != 0) {
        FFolder->Id = folderId;
        TDBDirectoryReadCmd::Run(*FFolder, FReadTransaction);
    }
    return folderId;
}

int TfDirectory::GetParentId(int id) {
    int parentId = 0;
    if (!TDBDirectoryParentIdCmd::Run(id, parentId, FReadTransaction))
        throw fb::Error(LastCommandError());
    return parentId;
}

// The top level has no row with Id 0 to focus, so its first row is selected; its chain is empty
// and no filter is active yet: the common reload does exactly what the first showing needs.
bool TfDirectory::InitView() {
    return ReloadFolder(0, 0);
}

bool TfDirectory::ReloadFolder(int folderId, int focusId) {
    std::string reason;
    {
        const TWaitCursor wait;
        const int shown = FFolderId;
        if (TryReloadFolder(folderId, focusId, reason)) return true;
        // The folder that was shown comes back when it still can be read, so the user stays
        // where he was; otherwise the list stays empty rather than half filled.
        if (folderId != shown) {
            std::string ignored;
            TryReloadFolder(shown, folderId, ignored);
        }
    }
    ReportFailure(QStringLiteral("Не удалось прочитать папку из базы данных."), reason);
    return false;
}

bool TfDirectory::TryReloadFolder(int folderId, int focusId, std::string& reason) {
    try {
        ClearList();
        FFolderId = LoadFolder(folderId);
        AddNodes(ui->vst, *FItems);
        AfterFolderChange(FFolderId, focusId);
        return true;
    } catch (const std::exception& error) {
        reason = error.what();
    } catch (...) {
        reason = "unknown failure";
    }
    ClearList();
    FChain->Clear();
    FFilter.clear();
    UpdateStatus();
    return false;
}

void TfDirectory::ReportFailure(const QString& sentence, const std::string& reason) {
    if (OfferReconnect(sentence, reason)) return;
    QString text = sentence;
    if (!reason.empty()) text += QStringLiteral("\r\n") + ShowText(reason);
    msg::Error(this, text);
}

void TfDirectory::ClearList() {
    ui->vst->Clear();
    FItems->Clear();
    FSearchTexts.clear();
    FSearchStarts.clear();
}

void TfDirectory::AfterFolderChange(int folderId, int focusId) {
    FocusById(focusId);
    if (!ui->vst->FocusedNode()) SelectNode(ui->vst, ui->vst->GetFirst());
    FChain->Clear();
    if (InBin())
        FChain->Add(std::make_unique<TDirectory>(*FFolder));
    else if (folderId != 0)
        TDBDirectoryReadChainCmd::Run(*FChain, folderId);
    ClearFilter();
    UpdateStatus();
}

void TfDirectory::EnterFolder() {
    const TDirectory* focused = FocusedDirectory();
    if (!focused || !focused->IsFolder) return;
    const int id = focused->Id;
    if (id == FFolderId) {
        ExecuteAction(ui->actEscapeToParent);
        return;
    }
    ReloadFolder(id, id);
}

void TfDirectory::GoToParent() {
    const int left = FFolderId;
    int parentId = 0;
    try {
        parentId = GetParentId(left);
    } catch (const std::exception& error) {
        ReportFailure(QStringLiteral("Не удалось прочитать папку из базы данных."), error.what());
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
    // The row's shown text and the filter are compared in upper case, byte by byte: both are
    // turned into the representatives of their upper-case forms (no conversion per row).
    std::string wanted;
    win1251::AppendUpperClasses(wanted, text);
    // Made when the rows are new (the filter is cleared at every load), so that the first
    // typed character costs no more than the next.
    if (FSearchStarts.size() != size_t(ui->vst->RootNodeCount()) + 1) BuildSearchTexts();
    bool matched = false;
    for (TVirtualNode* node = ui->vst->GetFirst(); node; node = ui->vst->GetNext(node)) {
        const TDirectory* record = GetNodeObject(ui->vst, node);
        if (record && record->Title == ParentEntryTitle) {
            ui->vst->SetVisible(node, true);
            continue;
        }
        // The list has one column, and this is its text.
        bool visible = wanted.empty();
        if (!visible && record) {
            const size_t row = size_t(ui->vst->AbsoluteIndex(node));
            const std::string_view shown(FSearchTexts.data() + FSearchStarts[row],
                                         FSearchStarts[row + 1] - FSearchStarts[row]);
            visible = shown.find(wanted) != std::string_view::npos;
            if (visible && !matched) matched = SelectNode(ui->vst, node);
        }
        ui->vst->SetVisible(node, visible);
    }
}

void TfDirectory::BuildSearchTexts() {
    FSearchTexts.clear();
    FSearchStarts.clear();
    FSearchStarts.reserve(size_t(ui->vst->RootNodeCount()) + 1);
    for (TVirtualNode* node = ui->vst->GetFirst(); node; node = ui->vst->GetNext(node)) {
        FSearchStarts.push_back(FSearchTexts.size());
        if (const TDirectory* record = GetNodeObject(ui->vst, node)) {
            win1251::AppendUpperClasses(FSearchTexts, record->Title);
            win1251::AppendUpperClasses(FSearchTexts, CountSuffix(*record));
        }
    }
    FSearchStarts.push_back(FSearchTexts.size());
}

void TfDirectory::ClearFilter() {
    FFilter.clear();
    ApplyFilter(FFilter);
}

void TfDirectory::UpdateStatus() {
    const QString chain = ShowText(FChain->ChainText(true));
    lblDirChain->setText(chain);
    // The found records show their own paths.
    ui->tbDirChain->setVisible(!chain.isEmpty() && !Searching());
    if (Searching()) {
        // Until the first results are in, the number is not known yet.
        lblCount->setText(FSearch->Found() < 0
                              ? QStringLiteral("Найдено: ")
                              : QStringLiteral("Найдено: %1").arg(FSearch->Found()));
        lblFilter->clear();
        return;
    }
    const int count = ui->vst->RootNodeCount() - (FFolder->Id != 0 ? 1 : 0) - (HasBinRow() ? 1 : 0);
    lblCount->setText(QStringLiteral("Кол-во: %1").arg(count));
    lblFilter->setText(FFilter.empty() ? QString()
                                       : QStringLiteral("Фильтр: ") + ShowText(FFilter));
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
    const bool filterActive = !FFilter.empty();
    const bool atTopLevel = FFolderId == 0;
    const bool folderFocused = focused && focused->IsFolder;
    const bool parentEntryFocused = focused && focused->Title == ParentEntryTitle;
    const bool inBin = InBin();
    const bool binRowFocused = focused && !parentEntryFocused && focused->Id == DirectoryBinId;
    const bool recordFocused = focused && !parentEntryFocused && !binRowFocused;
    // A record the filter hides is not acted on unseen.
    const bool focusedShown = recordFocused && ui->vst->IsVisible(ui->vst->FocusedNode());
    ui->actEscapeToParent->setEnabled(!filterActive && !atTopLevel);
    // The bin's records are shown one level deep: its folders are not entered.
    ui->actEnterToChilds->setEnabled(folderFocused && (!inBin || parentEntryFocused));
    ui->actEdit->setEnabled(recordFocused && !inBin);
    ui->actDelete->setEnabled(focusedShown);

    // ---- Organising ----
    ui->actNew->setEnabled(!inBin);
    ui->actNewFolder->setEnabled(!inBin);
    ui->actMoveUp->setEnabled(!inBin);
    ui->actMoveDown->setEnabled(!inBin);
    ui->actExportClipboard->setEnabled(!inBin && !binRowFocused);
    ui->actImportClipboard->setEnabled(!inBin);
    ui->actCut->setEnabled(focusedShown && !inBin);
    ui->actPaste->setEnabled(FCutId != 0 && !inBin);
    ui->actRestore->setEnabled(inBin && recordFocused);
    // In the bin, Restore takes the toolbar place of the commands that do not apply there.
    ui->actRestore->setVisible(inBin);
    ui->actNew->setVisible(!inBin);
    ui->actEdit->setVisible(!inBin);
    ui->actEmptyBin->setEnabled(binRowFocused || (inBin && FItems->Count() > 1));
    ui->actUndo->setEnabled(FUndo->CanUndo());
    ui->actRedo->setEnabled(FUndo->CanRedo());
    // The folder's rows are out of sight while searching: nothing acts on them then.
    if (Searching())
        for (QAction* onRows :
             {ui->actEscapeToParent, ui->actEnterToChilds, ui->actEdit, ui->actDelete, ui->actNew,
              ui->actNewFolder, ui->actMoveUp, ui->actMoveDown, ui->actExportClipboard,
              ui->actImportClipboard, ui->actCut, ui->actPaste, ui->actRestore, ui->actEmptyBin,
              ui->actUndo, ui->actRedo})
            onRows->setEnabled(false);
}

// ---- The list's events ----

QString TfDirectory::vstGetText(TVirtualNode* node, int) const {
    const TDirectory* record = GetNodeObject(ui->vst, node);
    if (!record) return {};
    std::string text = RowText(*record);
    if (InBin() && record->Title != ParentEntryTitle) {
        const int index = FItems->IndexOf(record) - 1;
        if (index >= 0 && size_t(index) < FBinItems.size())
            text += BinOrigin(FBinItems[size_t(index)]);
    }
    return ShowText(text);
}

QString TfDirectory::vstGetHint(TVirtualNode* node, int) const {
    TDirectory* record = GetNodeObject(ui->vst, node);
    if (!record) return {};
    // Read with the folder only when the hint asks for it; unread, the title alone is shown.
    if (record->DescriptionPending) TDBDirectoryDescriptionReadCmd::Run(*record, FReadTransaction);
    return ShowText(Trim(record->Title + "\r\n" + record->Description))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void TfDirectory::vstPaintText(TVirtualNode* node, int, QFont& font) const {
    const TDirectory* record = GetNodeObject(ui->vst, node);
    if (record && record->IsFolder) font.setBold(true);
    if (record && FCutId != 0 && record->Id == FCutId) font.setItalic(true);
}

void TfDirectory::vstBeforeCellPaint(QPainter& painter, TVirtualNode* node, int,
                                     const QRect& cellRect) const {
    const TDirectory* record = GetNodeObject(ui->vst, node);
    const bool binRow = record && record->Id == DirectoryBinId && record->Title != ParentEntryTitle;
    const bool cut = record && FCutId != 0 && record->Id == FCutId;
    QColor background = ui->vst->AbsoluteIndex(node) % 2 == 1 ? StripeColor : QColor(Qt::white);
    if (binRow) background = BinColor;
    if (cut) background = CutColor;
    painter.fillRect(cellRect, background);
    painter.setPen(ui->vst->palette().color(QPalette::Button));
    painter.drawLine(cellRect.topLeft(), cellRect.topRight());
    // The bin is told from the folders by its picture at the row's right end.
    if (binRow) {
        const int side = std::min(cellRect.height() - 2, 16);
        const QRect picture(cellRect.right() - side - 4, cellRect.center().y() - side / 2, side,
                            side);
        dmRes->Picture(2).paint(&painter, picture);
    }
}

void TfDirectory::vstInitNode(TVirtualNode* node) {
    ui->vst->SetMultiLine(node, ui->actWordWrap->isChecked());
}

void TfDirectory::vstMeasureItem(TVirtualNode* node, int& height) {
    if (ui->actWordWrap->isChecked())
        height = std::max(ui->vst->ComputeNodeHeight(node, 0) + 4, ui->vst->DefaultNodeHeight());
    else
        height = ui->vst->DefaultNodeHeight();
}

void TfDirectory::vstKeyPress(unsigned char key) {
    if (key == 8) {
        if (!FFilter.empty()) FFilter.pop_back();
        ApplyFilter(FFilter);
        UpdateStatus();
    } else if (key == 27) {
        // The filter goes first; then the mark of a record to be moved.
        if (FFilter.empty() && FCutId != 0) ClearCut();
        ClearFilter();
        UpdateStatus();
    } else if ((key >= 32 && key <= 126) || key >= 192) {
        FFilter += static_cast<char>(key);
        ApplyFilter(FFilter);
        UpdateStatus();
    }
}

void TfDirectory::vstColumnDblClick(int) {
    const TDirectory* focused = FocusedDirectory();
    if (!focused) return;
    ExecuteAction(focused->IsFolder ? ui->actEnterToChilds : ui->actCopyToClipboard);
}

// ---- Record commands ----

void TfDirectory::actEditExecute(QAction* sender) {
    const int tag = sender->data().toInt();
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
        if (record->DescriptionPending &&
            !TDBDirectoryDescriptionReadCmd::Run(*record, FReadTransaction)) {
            ReportFailure(QStringLiteral("Не удалось прочитать запись из базы данных."),
                          LastCommandError());
            ReloadFolder(FFolderId, record->Id);
            return;
        }
    }
    const TDirectory before = *record;
    // Made without an owner, so that it is centred on the screen; it is kept above this window,
    // which stays on top.
    auto dialog = std::make_unique<TfDirectoryParams>();
    KeepAbove(dialog.get(), this);
    dialog->SetDirectory(record);
    const int result = dialog->exec();
    // The dialog has no owner to hand the keyboard back to.
    activateWindow();
    if (result != QDialog::Accepted) return;
    if (created) {
        StoreNewRecord(std::move(created));
        return;
    }
    // Only the texts are written, and not over someone else's change unasked; it reports what
    // kept them from being written.
    const bool saved = SaveEditedRecord(before, *record);
    DirectoryChanged();
    if (saved) FUndo->Push(MakeEditStep(before, *record));
    // The window shows what the database holds, also after a failed write.
    ReloadFolder(before.ParentId, before.Id);
}

std::unique_ptr<TDirectory> TfDirectory::NewRecord(bool folder) {
    const int id = NextGeneratorValue("GEN_DIRECTORY_ID");
    // No record is ever stored under the failed draw's -1.
    if (id <= 0) {
        ReportFailure(QStringLiteral("Не удалось получить номер для новой записи из базы "
                                     "данных.\r\nЗапись не создана."),
                      LastCommandError());
        return nullptr;
    }
    auto created = std::make_unique<TDirectory>();
    created->Id = id;
    created->ParentId = FFolderId;
    created->IsFolder = folder;
    return created;
}

bool TfDirectory::StoreNewRecord(std::unique_ptr<TDirectory> created) {
    const int id = created->Id;
    const int parentId = created->ParentId;
    // A new record that could not be stored takes no place among the others.
    const bool inserted = TDBDirectoryInsertCmd::Run(*created);
    DirectoryChanged();
    if (!inserted) {
        const std::string reason = LastCommandError();
        ReloadFolder(parentId, id);
        ReportFailure(QStringLiteral("Не удалось сохранить запись в базе данных.\r\n"
                                     "Запись не создана."),
                      reason);
        return false;
    }
    const TDirectory* focused = FocusedDirectory();
    int index = focused ? FItems->IndexOf(focused) + 1 : 0;
    // The bin's row stays last.
    if (HasBinRow()) index = std::min(index, FItems->Count() - 1);
    const TDirectory* record = FItems->Insert(index, std::move(created));
    FItems->Renumber();
    const bool placed = TDBDirectoriesOrderUpdateCmd::Run(*FItems);
    const std::string reason = placed ? std::string() : LastCommandError();
    // Made again, it takes the place it has now.
    FUndo->Push(MakeCreateStep(*record));
    ReloadFolder(parentId, id);
    if (!placed)
        ReportFailure(QStringLiteral("Запись сохранена, но ее место в папке записать в базу данных "
                                     "не удалось.\r\nЗапись показана там, где она хранится."),
                      reason);
    return true;
}

void TfDirectory::DoMoveDirectory(QAction* sender) {
    TDirectory* record = FocusedDirectory();
    if (!record || record->Title == ParentEntryTitle) return;
    const int index = FItems->IndexOf(record);
    TVirtualNode* node = ui->vst->FocusedNode();
    TVirtualNode* neighbourNode = nullptr;
    int target = index;
    TVTNodeAttachMode mode = TVTNodeAttachMode::Before;
    switch (sender->data().toInt()) {
    case -1:
        neighbourNode = ui->vst->GetPrevious(node);
        target = index - 1;
        mode = TVTNodeAttachMode::Before;
        break;
    case 1:
        neighbourNode = ui->vst->GetNext(node);
        target = index + 1;
        mode = TVTNodeAttachMode::After;
        break;
    default:
        return;
    }
    // Folders move among folders and entries among entries, never past the parent entry.
    const TDirectory* neighbour = GetNodeObject(ui->vst, neighbourNode);
    if (!neighbour || neighbour->Title == ParentEntryTitle || neighbour->Id == DirectoryBinId ||
        neighbour->IsFolder != record->IsFolder)
        return;
    // The record of its kind it follows, as a move between folders names its place.
    const auto previousOfKind = [this, record](int at) {
        const TDirectory* previous = at > 0 ? FItems->Items(at - 1) : nullptr;
        return previous && previous->Title != ParentEntryTitle &&
                       previous->IsFolder == record->IsFolder
                   ? previous->Id
                   : DirectoryPlaceFirst;
    };
    const TDirectoryMoveUndo backward{record->Id, FFolderId, previousOfKind(index)};
    FItems->Move(index, target);
    const TDirectoryMoveUndo forward{record->Id, FFolderId, previousOfKind(target)};
    FItems->Renumber();
    ui->vst->MoveTo(node, neighbourNode, mode);
    // The rows' texts are in row order: made anew for the next filter.
    FSearchStarts.clear();
    ui->vst->ScrollIntoView(node);
    if (TDBDirectoriesOrderUpdateCmd::Run(*FItems)) {
        FUndo->Push(MakeMoveStep(record->Title, forward, backward));
        return;
    }
    // Nothing of the new order was stored: the list goes back to the stored one.
    const std::string reason = LastCommandError();
    const int id = record->Id;
    ReloadFolder(FFolderId, id);
    ReportFailure(QStringLiteral("Не удалось сохранить новый порядок записей в базе данных.\r\n"
                                 "Записи показаны в прежнем порядке."),
                  reason);
}

void TfDirectory::actCopyToClipboardExecute() {
    if (Searching()) {
        if (const std::optional<TSearchResult> found = FSearch->Current()) CopyTitle(found->Title);
        return;
    }
    if (const TDirectory* record = FocusedDirectory()) CopyTitle(record->Title);
}

void TfDirectory::CopyTitle(const std::string& title) {
    QGuiApplication::clipboard()->setText(ShowText(title));
    ShowStatusMessage(QStringLiteral("Скопировано: ") + ShowText(title));
}

void TfDirectory::ShowStatusMessage(const QString& text) {
    lblFilter->setText(text);
    // A second message while one shows does not prolong it.
    if (!tmrCopy->isActive()) tmrCopy->start();
}

void TfDirectory::tmrCopyTimer() {
    tmrCopy->stop();
    UpdateStatus();
}

// ---- Finding a wording anywhere in the directory ----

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
}

// ---- Switches and the site ----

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

// ---- Help, about and the clipboard exchange: their windows and commands are added by their
// own units ----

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

void TfDirectory::actExportClipboardExecute() {
    const TDirectory* record = FocusedDirectory();
    if (!record) return;
    std::vector<std::string> lines;
    bool exported = false;
    {
        const TWaitCursor wait;
        const QString doing = QStringLiteral("Экспорт раздела...");
        ShowProgress(doing);
        exported = TDBDirectoryExportCmd::Run(*record, 0, lines, nullptr, [&](int records) {
            ShowProgress(QStringLiteral("%1 %2").arg(doing).arg(records));
        });
        UpdateStatus();
    }
    // A section that cannot be read whole is not put on the clipboard as if it were.
    if (!exported) {
        ReportFailure(QStringLiteral("Не удалось прочитать раздел из базы данных. Раздел не "
                                     "экспортирован."),
                      LastCommandError());
        return;
    }
    lines.insert(lines.begin(), DirectoryExchangeHeader);
    QGuiApplication::clipboard()->setText(win1251::ToUnicode(JoinLines(lines)));
    msg::Information(this, win1251::ToUnicode(ExchangeExportedMessage(record->Title)));
}

void TfDirectory::actImportClipboardExecute() {
    const QString clipboard = QGuiApplication::clipboard()->text();
    const std::vector<std::string> lines = SplitLines(win1251::FromUnicodeLossy(clipboard));
    if (clipboard.isEmpty() || !IsDirectoryExchangeText(lines)) {
        msg::Information(this, win1251::ToUnicode(ExchangeNoDataMessage()));
        return;
    }
    if (!msg::InformationOkCancel(this, win1251::ToUnicode(ExchangeImportConfirmMessage()))) return;
    std::string text;
    if (!win1251::FromUnicode(clipboard, text)) {
        msg::Error(this, win1251::ToUnicode(ExchangeImportFailedMessage(win1251::FromUtf8(
                             "В тексте есть символы, которые справочник не может сохранить."))));
        return;
    }
    const TDirectory* focused = FocusedDirectory();
    const int focusId = focused ? focused->Id : 0;
    const int folderId = FFolder->Id > 0 ? FFolder->Id : 0;
    const std::string folderTitle = FFolder->Title;
    std::string error;
    int count = 0;
    bool imported = false;
    std::vector<int> before;
    std::vector<int> after;
    bool tracked = false;
    const std::vector<std::string> importLines = SplitLines(text);
    {
        const TWaitCursor wait;
        const QString doing = QStringLiteral("Импорт записей...");
        ShowProgress(doing);
        // What the import made is what the folder holds after it and did not before: the undo
        // takes back exactly that.
        tracked = SubtreeIds(FFolderId, before);
        imported = TDBDirectoryImportCmd::Run(
            importLines, FFolderId, nullptr, &error, &count,
            [&](int records) { ShowProgress(QStringLiteral("%1 %2").arg(doing).arg(records)); });
        tracked = tracked && imported && SubtreeIds(FFolderId, after);
    }
    // The engine's reason, when the storage failed, goes below the import's own.
    const std::string engineReason = imported ? std::string() : LastCommandError();
    if (tracked) FUndo->Push(MakeImportStep(importLines, FFolderId, IdsNotIn(before, after)));
    DirectoryChanged();
    // Also after a failure: the window shows what the database holds.
    ReloadFolder(folderId, focusId);
    if (!imported) {
        ReportFailure(win1251::ToUnicode(ExchangeImportFailedMessage(error)),
                      engineReason == error ? std::string() : engineReason);
        return;
    }
    msg::Information(this,
                     win1251::ToUnicode(ExchangeImportedMessage(folderId, folderTitle, count)));
}

void TfDirectory::ShowProgress(const QString& text) {
    lblFilter->setText(text);
    // The loop is busy with the long action: the bar is painted now, without taking input.
    ui->sb1->repaint();
}

// ---- Organising: the bin, moves between folders, drag and drop, undo ----

bool TfDirectory::InBin() const {
    return FFolderId == DirectoryBinId;
}

bool TfDirectory::HasBinRow() const {
    return FFolderId == 0 && FItems->Count() > 0 &&
           FItems->Items(FItems->Count() - 1)->Id == DirectoryBinId;
}

void TfDirectory::LoadBin() {
    if (!FReadTransaction->InTransaction()) FReadTransaction->StartTransaction();
    if (!TDBDirectoryBinReadCmd::Run(FBinItems, FReadTransaction))
        throw fb::Error(LastCommandError());
    auto parentEntry = TDirectory::CreateFolder(DirectoryBinId);
    parentEntry->Title = ParentEntryTitle;
    FItems->Add(std::move(parentEntry));
    for (const TDirectoryBinItem& item : FBinItems)
        FItems->Add(std::make_unique<TDirectory>(item.Record));
    FFolder->Clear();
    FFolder->Id = DirectoryBinId;
    FFolder->IsFolder = true;
    FFolder->Title = DirectoryBinTitle();
}

int TfDirectory::NeighbourId() const {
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
    const std::string title = record->Title;
    const int id = record->Id;
    const int neighbourId = NeighbourId();
    const QString quoted = QStringLiteral("\"") + ShowText(title) + QStringLiteral("\"");
    if (InBin()) {
        if (!msg::Confirm(this, QStringLiteral("Удалить запись %1 навсегда?\r\nВосстановить ее "
                                               "будет нельзя.")
                                    .arg(quoted)))
            return;
        const bool purged = TDBDirectoryPurgeCmd::Run(id);
        DirectoryChanged();
        const std::string reason = purged ? std::string() : LastCommandError();
        ReloadFolder(DirectoryBinId, purged ? neighbourId : id);
        if (!purged) ReportFailure(QStringLiteral("Не удалось удалить запись."), reason);
        return;
    }
    QString question = QStringLiteral("Удалить запись %1?").arg(quoted);
    if (record->IsFolder) {
        int below = 0;
        if (!TDBDirectorySubtreeCountCmd::Run(id, below)) {
            ReportFailure(QStringLiteral("Не удалось прочитать папку из базы данных."),
                          LastCommandError());
            return;
        }
        question = below == 0 ? QStringLiteral("Удалить пустую папку %1?").arg(quoted)
                              : QStringLiteral("Удалить папку %1 и все, что в ней (%2)?")
                                    .arg(quoted, RecordCountText(below));
    }
    question += QStringLiteral("\r\nУдаленное попадает в корзину, откуда его можно восстановить.");
    if (!msg::Confirm(this, question)) return;
    const int folderId = FFolderId;
    const bool deleted = TDBDirectoryDeleteCmd::Run(id);
    DirectoryChanged();
    const std::string reason = deleted ? std::string() : LastCommandError();
    if (deleted) {
        FUndo->Push(MakeDeleteStep(title, id, folderId));
        if (id == FCutId) ClearCut();
    }
    ReloadFolder(folderId, deleted ? neighbourId : id);
    if (!deleted) ReportFailure(QStringLiteral("Не удалось удалить запись."), reason);
}

void TfDirectory::actRestoreExecute() {
    const TDirectory* record = FocusedDirectory();
    if (!record) return;
    const std::string title = record->Title;
    const int id = record->Id;
    const int neighbourId = NeighbourId();
    TDirectoryRestore restored;
    const bool done = TDBDirectoryRestoreCmd::Run(id, restored);
    DirectoryChanged();
    const std::string reason = done ? std::string() : LastCommandError();
    if (done) FUndo->Push(MakeRestoreStep(title, id, restored.ParentId));
    ReloadFolder(DirectoryBinId, done ? neighbourId : id);
    if (!done)
        ReportFailure(QStringLiteral("Не удалось восстановить запись."), reason);
    else if (restored.FormerFolderLost)
        msg::Information(this, ShowText(DirectoryRestoredToTopMessage(title)));
    else
        ShowStatusMessage(QStringLiteral("Восстановлено: ") + ShowText(title));
}

void TfDirectory::actEmptyBinExecute() {
    int count = 0;
    if (!TDBDirectoryBinCountCmd::Run(count)) {
        ReportFailure(QStringLiteral("Не удалось прочитать корзину из базы данных."),
                      LastCommandError());
        return;
    }
    if (!msg::Confirm(this, QStringLiteral("Очистить корзину?\r\nВсе, что в ней (%1), будет "
                                           "удалено навсегда.")
                                .arg(RecordCountText(count))))
        return;
    const bool emptied = TDBDirectoryBinEmptyCmd::Run();
    DirectoryChanged();
    const std::string reason = emptied ? std::string() : LastCommandError();
    ReloadFolder(InBin() ? 0 : FFolderId, InBin() ? 0 : NeighbourId());
    if (!emptied) ReportFailure(QStringLiteral("Не удалось очистить корзину."), reason);
}

void TfDirectory::actCutExecute() {
    const TDirectory* record = FocusedDirectory();
    if (!record) return;
    FCutId = record->Id;
    FCutTitle = record->Title;
    ui->vst->viewport()->update();
    ShowStatusMessage(QStringLiteral("Вырезано: ") + ShowText(FCutTitle));
}

void TfDirectory::ClearCut() {
    FCutId = 0;
    FCutTitle.clear();
    ui->vst->viewport()->update();
}

void TfDirectory::actPasteExecute() {
    const TDirectory* focused = FocusedDirectory();
    // As a new record: after the focused one; first of its kind when the parent entry is focused.
    int afterId = DirectoryPlaceFirst;
    if (focused && focused->Title != ParentEntryTitle && focused->Id != DirectoryBinId)
        afterId = focused->Id;
    const int id = FCutId;
    if (afterId == id) {
        ClearCut();
        return;
    }
    if (MoveRecord(id, FFolderId, afterId, FCutTitle, id)) ClearCut();
}

bool TfDirectory::MoveRecord(int id, int parentId, int afterId, const std::string& title,
                             int focusId) {
    TDirectoryMoveUndo undo;
    const bool moved = TDBDirectoryMoveCmd::Run(id, parentId, afterId, nullptr, &undo);
    DirectoryChanged();
    if (!moved) {
        const std::string reason = LastCommandError();
        const TDirectory* focused = FocusedDirectory();
        ReloadFolder(FFolderId, focused ? focused->Id : 0);
        ReportFailure(QStringLiteral("Запись не перенесена."), reason);
        return false;
    }
    FUndo->Push(MakeMoveStep(title, {id, parentId, afterId}, undo));
    ReloadFolder(FFolderId, focusId);
    return true;
}

bool TfDirectory::DropTarget(const TDirectory& from, const TDirectory& to, TVTDropPosition position,
                             int& parentId, int& afterId) const {
    if (&from == &to || from.Title == ParentEntryTitle || from.Id == DirectoryBinId) return false;
    if (to.Title == ParentEntryTitle) {
        parentId = FFolder->ParentId;
        afterId = DirectoryPlaceLast;
        return true;
    }
    if (to.Id == DirectoryBinId) return false;
    if (to.IsFolder && position == TVTDropPosition::On) {
        parentId = to.Id;
        afterId = DirectoryPlaceLast;
        return true;
    }
    // Between rows: a reorder among its own kind, as Ctrl+Up and Ctrl+Down do.
    if (to.IsFolder != from.IsFolder) return false;
    parentId = FFolderId;
    afterId = to.Id;
    if (position == TVTDropPosition::Above) {
        const int index = FItems->IndexOf(&to);
        const TDirectory* previous = index > 0 ? FItems->Items(index - 1) : nullptr;
        afterId =
            previous && previous->Title != ParentEntryTitle && previous->IsFolder == from.IsFolder
                ? previous->Id
                : DirectoryPlaceFirst;
    }
    return afterId != from.Id;
}

bool TfDirectory::vstDragOver(const QMimeData& data, TVirtualNode* source, TVirtualNode* target,
                              TVTDropPosition position) const {
    if (InBin()) return false;
    if (!source) return data.hasText();
    const TDirectory* from = GetNodeObject(ui->vst, source);
    const TDirectory* to = GetNodeObject(ui->vst, target);
    int parentId = 0;
    int afterId = 0;
    return from && to && DropTarget(*from, *to, position, parentId, afterId);
}

void TfDirectory::vstDragDrop(const QMimeData& data, TVirtualNode* source, TVirtualNode* target,
                              TVTDropPosition position) {
    if (InBin()) return;
    if (!source) {
        DropText(data.text());
        return;
    }
    const TDirectory* from = GetNodeObject(ui->vst, source);
    const TDirectory* to = GetNodeObject(ui->vst, target);
    int parentId = 0;
    int afterId = 0;
    if (!from || !to || !DropTarget(*from, *to, position, parentId, afterId)) return;
    // A record moved into another folder leaves the list: the row it was dropped on keeps the
    // focus.
    MoveRecord(from->Id, parentId, afterId, from->Title, parentId == FFolderId ? from->Id : to->Id);
}

void TfDirectory::DropText(const QString& text) {
    TDirectory dropped;
    QString refusal;
    if (!RecordFromDroppedText(text, dropped, refusal)) {
        msg::Error(this, refusal + QStringLiteral("\r\nЗапись не создана."));
        return;
    }
    if (!msg::Confirm(this, QStringLiteral("Создать запись \"%1\" из перетащенного текста?")
                                .arg(ShowText(dropped.Title))))
        return;
    std::unique_ptr<TDirectory> created = NewRecord(false);
    if (!created) return;
    created->Title = dropped.Title;
    created->Description = dropped.Description;
    StoreNewRecord(std::move(created));
}

void TfDirectory::actUndoExecute() {
    UndoStep(false);
}

void TfDirectory::actRedoExecute() {
    UndoStep(true);
}

void TfDirectory::UndoStep(bool redo) {
    TUndoPlace place;
    std::string description;
    const bool done = redo ? FUndo->Redo(place, description) : FUndo->Undo(place, description);
    DirectoryChanged();
    const std::string reason = done ? std::string() : LastCommandError();
    if (done) {
        ReloadFolder(place.FolderId, place.FocusId);
        ShowStatusMessage((redo ? QStringLiteral("Повторено: ") : QStringLiteral("Отменено: ")) +
                          ShowText(description));
        return;
    }
    const TDirectory* focused = FocusedDirectory();
    ReloadFolder(FFolderId, focused ? focused->Id : 0);
    ReportFailure((redo ? QStringLiteral("Повторить") : QStringLiteral("Отменить")) +
                      QStringLiteral(" это изменение нельзя: с тех пор запись изменилась.\r\n"
                                     "Ничего не изменено."),
                  reason);
}
