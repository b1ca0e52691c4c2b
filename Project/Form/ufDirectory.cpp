#include "ufDirectory.h"

#include "codec/Win1251.h"
#include "gui/Application.h"
#include "gui/MessageBox.h"
#include "gui/Shell.h"
#include "uDBDirectory.h"
#include "uGlobals.h"
#include "uKvCSV.h"
#include "uKvControlFunctions.h"
#include "ufAboutZUL.h"
#include "ufDirectoryParams.h"
#include "ufRVHelp.h"
#include "uSpTBXUtils.h"
#include "uVTVUtils.h"
#include "udmRes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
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

QString ShowText(const std::string& text) { return win1251::ToUnicode(text); }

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
    : TfSimpleForm(parent), FReadTransaction(readTransaction) {
    setupUi(this);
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
    OnApplicationIdle(this, [this] { ActionListUpdate(); });
}

TfDirectory::~TfDirectory() { FormDestroy(); }

// ---- Design ----

void TfDirectory::SetupActions() {
    struct TActionDesign {
        QAction* action;
        int picture;
        int tag;
        QList<QKeySequence> shortcuts;
    };
    // The keypad's Enter counts as Enter.
    const TActionDesign design[] = {
        {actEdit, 1, 0, {Qt::Key_F2, Qt::Key_F4}},
        {actDelete, 2, 0, {Qt::Key_F8, Qt::Key_Delete}},
        {actEscapeToParent, 37, 0, {Qt::Key_Backspace, Qt::CTRL | Qt::Key_PageUp}},
        {actEnterToChilds, 36, 0, {Qt::Key_Return, Qt::Key_Enter, Qt::CTRL | Qt::Key_PageDown}},
        {actNew, 0, 2, {Qt::Key_Insert, Qt::CTRL | Qt::Key_N}},
        {actNewFolder, 0, 1, {Qt::CTRL | Qt::Key_Insert, Qt::CTRL | Qt::SHIFT | Qt::Key_N}},
        {actUserGuide, 11, 0, {Qt::Key_F1}},
        {actMoveUp, 3, -1, {Qt::CTRL | Qt::Key_Up}},
        {actMoveDown, 4, 1, {Qt::CTRL | Qt::Key_Down}},
        {actWordWrap, 45, 0, {}},
        {actCopyToClipboard,
         5,
         0,
         {Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}},
        {actExportClipboard, 5, 0, {}},
        {actImportClipboard, 6, 0, {}},
        {actLicense, 44, 0, {}},
        {actAbout, 11, 0, {}},
        {actShowButtonCaptions, 48, 0, {}},
    };
    for (const TActionDesign& d : design) {
        d.action->setIcon(dmRes->Picture(d.picture));
        d.action->setData(d.tag);
        d.action->setShortcuts(d.shortcuts);
        d.action->setShortcutContext(Qt::WindowShortcut);
        // Every action is the window's, also those shown only in a menu.
        addAction(d.action);
    }
    Bind(actEdit, &TfDirectory::actEditExecute);
    Bind(actNew, &TfDirectory::actEditExecute);
    Bind(actNewFolder, &TfDirectory::actEditExecute);
    Bind(actMoveUp, &TfDirectory::DoMoveDirectory);
    Bind(actMoveDown, &TfDirectory::DoMoveDirectory);
    Bind(actCopyToClipboard, &TfDirectory::actCopyToClipboardExecute);
    Bind(actEscapeToParent, &TfDirectory::actEscapeToParentExecute);
    Bind(actEnterToChilds, &TfDirectory::actEnterToChildsExecute);
    Bind(actWordWrap, &TfDirectory::actWordWrapExecute);
    Bind(actShowButtonCaptions, &TfDirectory::actShowButtonCaptionsExecute);
    Bind(actUserGuide, &TfDirectory::actUserGuideExecute);
    Bind(actLicense, &TfDirectory::actLicenseExecute);
    Bind(actAbout, &TfDirectory::actAboutExecute);
    Bind(actExportClipboard, &TfDirectory::actExportClipboardExecute);
    Bind(actImportClipboard, &TfDirectory::actImportClipboardExecute);
}

void TfDirectory::BuildBars() {
    // Main toolbar: narrow margins, so that every button fits the window's design width.
    tb->setStyleSheet(QStringLiteral("QToolButton { padding: 1px; }"
                                     "QToolButton::menu-indicator { image: none; }"));
    btnCopy = new QToolButton(tb);
    btnCopy->setText(QStringLiteral("Скопировать"));
    btnCopy->setToolTip(QStringLiteral("Скопировать в буфер обмена для вставки в документ"));
    btnCopy->setIcon(actCopyToClipboard->icon());
    btnCopy->setAutoRaise(true);
    btnCopy->setFocusPolicy(Qt::NoFocus);
    btnCopy->setIconSize(tb->iconSize());
    connect(btnCopy, &QToolButton::clicked, this, [this] { ExecuteAction(actCopyToClipboard); });
    connect(actCopyToClipboard, &QAction::enabledChanged, btnCopy, &QWidget::setEnabled);
    tb->addWidget(btnCopy);
    tb->addSeparator();
    tb->addAction(actEscapeToParent);
    tb->addAction(actEnterToChilds);
    tb->addSeparator();
    mnuNew = new QMenu(this);
    mnuNew->addAction(actNewFolder);
    actNew->setMenu(mnuNew);
    tb->addAction(actNew);
    tb->addAction(actEdit);
    tb->addAction(actDelete);
    auto* spacer = new QWidget(tb);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tb->addWidget(spacer);

    btnSite = new QToolButton(tb);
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
    tb->addWidget(btnSite);

    btnHelp = new QToolButton(tb);
    btnHelp->setText(QStringLiteral("Помощь"));
    btnHelp->setIcon(dmRes->Picture(11));
    btnHelp->setIconSize(tb->iconSize());
    btnHelp->setAutoRaise(true);
    btnHelp->setFocusPolicy(Qt::NoFocus);
    btnHelp->setPopupMode(QToolButton::InstantPopup);
    mnuHelp = new QMenu(this);
    mnuHelp->addAction(actUserGuide);
    mnuHelp->addSeparator();
    mnuHelp->addAction(actLicense);
    mnuHelp->addAction(actAbout);
    btnHelp->setMenu(mnuHelp);
    tb->addWidget(btnHelp);
    for (QToolButton* button : {btnCopy, btnHelp})
        connect(tb, &QToolBar::toolButtonStyleChanged, button, &QToolButton::setToolButtonStyle);

    // Chain bar: shown only while it has text.
    lblDirChain = new QLabel(tbDirChain);
    lblDirChain->setTextFormat(Qt::PlainText);
    lblDirChain->setMinimumHeight(23);
    lblDirChain->setContentsMargins(4, 0, 4, 0);
    // Takes the bar's width; a long chain is cut at the window's edge, it never widens it.
    lblDirChain->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    lblDirChain->setMinimumWidth(1);
    SetTextColor(lblDirChain, ChainColor);
    tbDirChain->addWidget(lblDirChain);
    tbDirChain->hide();

    // Status bar.
    lblCount = new QLabel(QStringLiteral("Кол-во: "), sb1);
    lblCount->setTextFormat(Qt::PlainText);
    lblCount->setToolTip(QStringLiteral("Количество записей в текущей папке"));
    lblCount->setContentsMargins(4, 0, 4, 0);
    sb1->addWidget(lblCount);
    sb1->addSeparator();
    sb1->addAction(actMoveUp);
    sb1->addAction(actMoveDown);
    sb1->addSeparator();
    btnExchange = new QToolButton(sb1);
    btnExchange->setText(QStringLiteral("Экспорт/импорт записей"));
    btnExchange->setToolTip(btnExchange->text());
    btnExchange->setIcon(dmRes->Picture(46));
    btnExchange->setIconSize(sb1->iconSize());
    btnExchange->setAutoRaise(true);
    btnExchange->setFocusPolicy(Qt::NoFocus);
    btnExchange->setPopupMode(QToolButton::InstantPopup);
    btnExchange->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mnuExchange = new QMenu(this);
    mnuExchange->addAction(actExportClipboard);
    mnuExchange->addAction(actImportClipboard);
    btnExchange->setMenu(mnuExchange);
    sb1->addWidget(btnExchange);
    sb1->addSeparator();
    sb1->addAction(actWordWrap);
    sb1->addAction(actShowButtonCaptions);
    sb1->addSeparator();
    lblFilter = new QLabel(sb1);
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
    sb1->addWidget(lblFilter);
}

void TfDirectory::Bind(QAction* action, void (TfDirectory::*handler)()) {
    connect(action, &QAction::triggered, this, [this, action, handler] {
        ActionListUpdate();
        if (action->isEnabled())
            (this->*handler)();
    });
}

void TfDirectory::Bind(QAction* action, void (TfDirectory::*handler)(QAction*)) {
    connect(action, &QAction::triggered, this, [this, action, handler] {
        ActionListUpdate();
        if (action->isEnabled())
            (this->*handler)(action);
    });
}

void TfDirectory::ExecuteAction(QAction* action) {
    ActionListUpdate();
    if (action->isEnabled())
        action->trigger();
}

bool TfDirectory::eventFilter(QObject* watched, QEvent* event) {
    // A key is matched against the shortcuts of enabled actions: bring the rules up to date
    // first, as the keys of one burst arrive without an idle moment between them.
    if (event->type() == QEvent::ShortcutOverride)
        ActionListUpdate();
    return TfSimpleForm::eventFilter(watched, event);
}

// ---- Life of the window ----

void TfDirectory::FormCreate() {
    SetHintPauses(100, 50, 10000);
    FFilter.clear();
    PrepareTree(vst);
    vst->OnGetText = [this](TVirtualNode* node, int column) { return vstGetText(node, column); };
    vst->OnGetHint = [this](TVirtualNode* node, int column) { return vstGetHint(node, column); };
    vst->OnPaintText = [this](TVirtualNode* node, int column, QFont& font) {
        vstPaintText(node, column, font);
    };
    vst->OnBeforeCellPaint = [this](QPainter& painter, TVirtualNode* node, int column,
                                    const QRect& rect) {
        vstBeforeCellPaint(painter, node, column, rect);
    };
    vst->OnInitNode = [this](TVirtualNode* node) { vstInitNode(node); };
    vst->OnMeasureItem = [this](TVirtualNode* node, int& height) { vstMeasureItem(node, height); };
    vst->OnKeyPress = [this](unsigned char key) { vstKeyPress(key); };
    vst->OnColumnDblClick = [this](int column) { vstColumnDblClick(column); };
    vst->setColumnWidth(0, 545);
    FFolder = std::make_unique<TDirectory>();
    FItems = std::make_unique<TDirectoryList>();
    FChain = std::make_unique<TDirectoryList>();
    actWordWrap->setChecked(globals::DirectoryWordWrap);
    actWordWrapExecute();
    actShowButtonCaptions->setChecked(globals::ShowButtonCaptions);
    actShowButtonCaptionsExecute();
    setWindowTitle(ShowText(globals::Title));
}

void TfDirectory::OpenDirectory() {
    fDirectory->InitView();
    fDirectory->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void TfDirectory::showEvent(QShowEvent* event) {
    TfSimpleForm::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfDirectory::FormShow() {
    QFont windowFont = font();
    windowFont.setPointSize(globals::FontSize);
    setFont(windowFont);
    QFont headerFont = vst->header()->font();
    headerFont.setPointSize(globals::FontSize);
    vst->header()->setFont(headerFont);
    vst->SetDefaultNodeHeight(vst->font().pointSize() * 20 / 8);
    SetNodesHeight(vst, vst->DefaultNodeHeight());
    SetItemsFontSize(this, globals::FontSize);
    // The user guide opens by itself once per settings file: the mark is cleared first, so a
    // guide that cannot be shown does not come back at every start.
    if (globals::IsFirstStart) {
        globals::IsFirstStart = false;
        actUserGuideExecute();
    }
    tmrStart->start();
}

void TfDirectory::tmrStartTimer() {
    tmrStart->stop();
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
    vst->Clear();
    FChain.reset();
    FFolder.reset();
    FItems.reset();
    if (fDirectory == this)
        fDirectory = nullptr;
}

// ---- Loading and navigation ----

int TfDirectory::LoadFolder(int folderId) {
    if (folderId > 0) {
        auto parentEntry = TDirectory::CreateFolder(folderId);
        parentEntry->Title = ParentEntryTitle;
        FItems->Add(std::move(parentEntry));
    }
    // A folder that cannot be read goes up as the error it met, as a failed load always has.
    if (!TDBDirectoryFolderReadCmd::Run(*FItems, folderId, FReadTransaction))
        throw fb::Error(LastCommandError());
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

void TfDirectory::InitView() {
    ClearList();
    FFolderId = LoadFolder(0);
    AddNodes(vst, *FItems);
    SelectNode(vst, vst->GetFirst());
    UpdateStatus();
}

void TfDirectory::ClearList() {
    vst->Clear();
    FItems->Clear();
}

void TfDirectory::AfterFolderChange(int folderId, int focusId) {
    FocusById(focusId);
    if (!vst->FocusedNode())
        SelectNode(vst, vst->GetFirst());
    FChain->Clear();
    if (folderId != 0)
        TDBDirectoryReadChainCmd::Run(*FChain, folderId);
    ClearFilter();
    UpdateStatus();
}

void TfDirectory::EnterFolder() {
    const TDirectory* focused = FocusedDirectory();
    if (!focused || !focused->IsFolder)
        return;
    // A folder that cannot be read leaves the list as far as it got, without a message.
    try {
        const int id = focused->Id;
        if (id == FFolderId) {
            ExecuteAction(actEscapeToParent);
            return;
        }
        ClearList();
        FFolderId = LoadFolder(id);
        AddNodes(vst, *FItems);
        AfterFolderChange(FFolderId, id);
    } catch (...) {
    }
}

void TfDirectory::GoToParent() {
    ClearList();
    const int left = FFolderId;
    FFolderId = LoadFolder(GetParentId(left));
    AddNodes(vst, *FItems);
    AfterFolderChange(FFolderId, left);
}

void TfDirectory::actEnterToChildsExecute() { EnterFolder(); }

void TfDirectory::actEscapeToParentExecute() { GoToParent(); }

// ---- Filter and status ----

void TfDirectory::ApplyFilter(const std::string& text) {
    vst->BeginUpdate();
    struct TEndUpdate {
        TVirtualStringTree* list;
        ~TEndUpdate() { list->EndUpdate(); }
    } endUpdate{vst};
    const QString wanted = ShowText(text).toUpper();
    bool matched = false;
    for (TVirtualNode* node = vst->GetFirst(); node; node = vst->GetNext(node)) {
        const TDirectory* record = GetNodeObject(vst, node);
        if (record && record->Title == ParentEntryTitle) {
            vst->SetVisible(node, true);
            continue;
        }
        bool visible = false;
        for (int column = 0; column < vst->model()->columnCount() && !visible; ++column) {
            if (wanted.isEmpty()) {
                visible = true;
            } else if (vstGetText(node, column).toUpper().contains(wanted)) {
                visible = true;
                if (!matched)
                    matched = SelectNode(vst, node);
            }
        }
        vst->SetVisible(node, visible);
    }
}

void TfDirectory::ClearFilter() {
    FFilter.clear();
    ApplyFilter(FFilter);
}

void TfDirectory::UpdateStatus() {
    const QString chain = ShowText(FChain->ChainText(true));
    lblDirChain->setText(chain);
    tbDirChain->setVisible(!chain.isEmpty());
    const int count = vst->RootNodeCount() - (FFolder->Id != 0 ? 1 : 0);
    lblCount->setText(QStringLiteral("Кол-во: %1").arg(count));
    lblFilter->setText(FFilter.empty() ? QString()
                                       : QStringLiteral("Фильтр: ") + ShowText(FFilter));
}

TDirectory* TfDirectory::FocusedDirectory() const { return GetFocusedObject(vst); }

TVirtualNode* TfDirectory::FindNode(int id) const {
    for (TVirtualNode* node = vst->GetFirst(); node; node = vst->GetNext(node)) {
        const TDirectory* record = GetNodeObject(vst, node);
        if (record && record->Id == id)
            return node;
    }
    return nullptr;
}

void TfDirectory::FocusById(int id) {
    if (TVirtualNode* node = FindNode(id))
        SelectNode(vst, node);
}

void TfDirectory::ActionListUpdate() {
    const TDirectory* focused = FocusedDirectory();
    const bool filterActive = !FFilter.empty();
    const bool atTopLevel = FFolderId == 0;
    const bool folderFocused = focused && focused->IsFolder;
    const bool parentEntryFocused = focused && focused->Title == ParentEntryTitle;
    actEscapeToParent->setEnabled(!filterActive && !atTopLevel);
    actEnterToChilds->setEnabled(folderFocused);
    actEdit->setEnabled(focused && !parentEntryFocused);
    actDelete->setEnabled(false);
}

// ---- The list's events ----

QString TfDirectory::vstGetText(TVirtualNode* node, int) const {
    const TDirectory* record = GetNodeObject(vst, node);
    if (!record)
        return {};
    std::string text = record->Title;
    if (record->IsFolder && record->Title != ParentEntryTitle)
        text += " (" + std::to_string(record->ChildCount) + ")";
    return ShowText(text);
}

QString TfDirectory::vstGetHint(TVirtualNode* node, int) const {
    const TDirectory* record = GetNodeObject(vst, node);
    if (!record)
        return {};
    return ShowText(Trim(record->Title + "\r\n" + record->Description))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void TfDirectory::vstPaintText(TVirtualNode* node, int, QFont& font) const {
    const TDirectory* record = GetNodeObject(vst, node);
    if (record && record->IsFolder)
        font.setBold(true);
}

void TfDirectory::vstBeforeCellPaint(QPainter& painter, TVirtualNode* node, int,
                                     const QRect& cellRect) const {
    painter.fillRect(cellRect, vst->AbsoluteIndex(node) % 2 == 1 ? StripeColor : Qt::white);
    painter.setPen(vst->palette().color(QPalette::Button));
    painter.drawLine(cellRect.topLeft(), cellRect.topRight());
}

void TfDirectory::vstInitNode(TVirtualNode* node) {
    vst->SetMultiLine(node, actWordWrap->isChecked());
}

void TfDirectory::vstMeasureItem(TVirtualNode* node, int& height) {
    if (actWordWrap->isChecked())
        height = std::max(vst->ComputeNodeHeight(node, 0) + 4, vst->DefaultNodeHeight());
    else
        height = vst->DefaultNodeHeight();
}

void TfDirectory::vstKeyPress(unsigned char key) {
    if (key == 8) {
        if (!FFilter.empty())
            FFilter.pop_back();
        ApplyFilter(FFilter);
        UpdateStatus();
    } else if (key == 27) {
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
    if (!focused)
        return;
    ExecuteAction(focused->IsFolder ? actEnterToChilds : actCopyToClipboard);
}

// ---- Record commands ----

void TfDirectory::actEditExecute(QAction* sender) {
    const int tag = sender->data().toInt();
    std::unique_ptr<TDirectory> created;
    TDirectory* record = nullptr;
    if (tag > 0) {
        const int id = NextGeneratorValue("GEN_DIRECTORY_ID");
        // No record is ever stored under the failed draw's -1.
        if (id <= 0) {
            msg::Error(this, QStringLiteral("Не удалось получить номер для новой записи из базы "
                                            "данных.\r\nЗапись не создана."));
            return;
        }
        created = std::make_unique<TDirectory>();
        created->Id = id;
        created->ParentId = FFolderId;
        created->IsFolder = tag == 1;
        record = created.get();
    } else {
        record = FocusedDirectory();
        if (!record)
            return;
    }
    // Made without an owner; it stays above this window, which stays on top.
    auto dialog = std::make_unique<TfDirectoryParams>();
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dialog->SetDirectory(record);
    const int result = dialog->exec();
    // The dialog has no owner to hand the keyboard back to.
    activateWindow();
    if (result != QDialog::Accepted)
        return;
    bool saved = created ? TDBDirectoryInsertCmd::Run(*record) : TDBDirectorySaveCmd::Run(*record);
    // A new record that could not be stored takes no place among the others.
    if (created && saved) {
        const TDirectory* focused = FocusedDirectory();
        const int index = focused ? FItems->IndexOf(focused) + 1 : 0;
        FItems->Insert(index, std::move(created));
        FItems->Renumber();
        saved = TDBDirectoriesOrderUpdateCmd::Run(*FItems);
    }
    const int id = record->Id;
    const int parentId = record->ParentId;
    if (!saved)
        msg::Error(this, QStringLiteral("Не удалось сохранить запись в базе данных.\r\n"
                                        "Изменения не сохранены."));
    ClearList();
    FFolderId = LoadFolder(parentId);
    AddNodes(vst, *FItems);
    AfterFolderChange(FFolderId, id);
}

void TfDirectory::DoMoveDirectory(QAction* sender) {
    TDirectory* record = FocusedDirectory();
    if (!record || record->Title == ParentEntryTitle)
        return;
    const int index = FItems->IndexOf(record);
    TVirtualNode* node = vst->FocusedNode();
    TVirtualNode* neighbourNode = nullptr;
    int target = index;
    TVTNodeAttachMode mode = TVTNodeAttachMode::Before;
    switch (sender->data().toInt()) {
    case -1:
        neighbourNode = vst->GetPrevious(node);
        target = index - 1;
        mode = TVTNodeAttachMode::Before;
        break;
    case 1:
        neighbourNode = vst->GetNext(node);
        target = index + 1;
        mode = TVTNodeAttachMode::After;
        break;
    default:
        return;
    }
    // Folders move among folders and entries among entries, never past the parent entry.
    const TDirectory* neighbour = GetNodeObject(vst, neighbourNode);
    if (!neighbour || neighbour->Title == ParentEntryTitle ||
        neighbour->IsFolder != record->IsFolder)
        return;
    FItems->Move(index, target);
    FItems->Renumber();
    vst->MoveTo(node, neighbourNode, mode);
    vst->ScrollIntoView(node);
    if (!TDBDirectoriesOrderUpdateCmd::Run(*FItems))
        msg::Error(this, QStringLiteral("Не удалось сохранить новый порядок записей в базе "
                                        "данных.\r\nИзменения не сохранены."));
}

void TfDirectory::actCopyToClipboardExecute() {
    const TDirectory* record = FocusedDirectory();
    if (!record)
        return;
    QGuiApplication::clipboard()->setText(ShowText(record->Title));
    lblFilter->setText(QStringLiteral("Скопировано: ") + ShowText(record->Title));
    // A second copy while the message shows does not prolong it.
    if (!tmrCopy->isActive())
        tmrCopy->start();
}

void TfDirectory::tmrCopyTimer() {
    tmrCopy->stop();
    UpdateStatus();
}

// ---- Switches and the site ----

void TfDirectory::actWordWrapExecute() {
    globals::DirectoryWordWrap = actWordWrap->isChecked();
    vst->SetVariableNodeHeight(actWordWrap->isChecked());
    vst->ReinitNode(nullptr);
    vst->viewport()->update();
}

void TfDirectory::actShowButtonCaptionsExecute() {
    globals::ShowButtonCaptions = actShowButtonCaptions->isChecked();
    tb->setToolButtonStyle(actShowButtonCaptions->isChecked() ? Qt::ToolButtonTextUnderIcon
                                                              : Qt::ToolButtonIconOnly);
}

void TfDirectory::btnSiteClick() {
    shell::OpenWebAddress(ShowText(globals::MakeProductLink(globals::SiteURL)));
}

// ---- Help, about and the clipboard exchange: their windows and commands are added by their
// own units ----

void TfDirectory::actUserGuideExecute() { TfRVHelp::ShowHelp(5); }

void TfDirectory::actLicenseExecute() { TfRVHelp::ShowHelp(6); }

void TfDirectory::actAboutExecute() { TfSimpleForm::ShowModalForm<TfAboutZUL>(); }

void TfDirectory::actExportClipboardExecute() {
    const TDirectory* record = FocusedDirectory();
    if (!record)
        return;
    std::vector<std::string> lines;
    // A section that cannot be read whole is not put on the clipboard as if it were.
    if (!TDBDirectoryExportCmd::Run(*record, 0, lines)) {
        msg::Error(this, QStringLiteral("Не удалось прочитать раздел из базы данных. Раздел не "
                                        "экспортирован."));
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
    if (!msg::InformationOkCancel(this, win1251::ToUnicode(ExchangeImportConfirmMessage())))
        return;
    std::string text;
    if (!win1251::FromUnicode(clipboard, text)) {
        msg::Error(this, win1251::ToUnicode(ExchangeImportFailedMessage(win1251::FromUtf8(
                             "В тексте есть символы, которые справочник не может сохранить."))));
        return;
    }
    std::string error;
    int count = 0;
    if (!TDBDirectoryImportCmd::Run(SplitLines(text), FFolderId, nullptr, &error, &count)) {
        msg::Error(this, win1251::ToUnicode(ExchangeImportFailedMessage(error)));
        return;
    }
    const TDirectory* focused = FocusedDirectory();
    const int focusId = focused ? focused->Id : 0;
    const int folderId = FFolder->Id > 0 ? FFolder->Id : 0;
    const std::string done = ExchangeImportedMessage(folderId, FFolder->Title, count);
    ClearList();
    FFolderId = LoadFolder(folderId);
    AddNodes(vst, *FItems);
    AfterFolderChange(FFolderId, focusId);
    msg::Information(this, win1251::ToUnicode(done));
}
