#include "ufRVHelp.h"
#include "ui_ufRVHelp.h"

#include "codec/Codec.h"
#include "core/Assertion.h"
#include "gui/Shell.h"
#include "uGlobals.h"
#include "uRVUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTextFrame>

#include <filesystem>
#include <utility>

namespace {

// The one help window of the program.
std::unique_ptr<TfRVHelp> fRVHelp;

// The base style sheet of every page: normal text, heading, subheading, keywords, the two link
// styles, and the plain and centred paragraphs. A page's own <style> is read after it, so the
// page adds to these rules and overrides them where it says so.
const char* const rvs = R"(
html, body { font-family: Arial; font-size: 10pt; color: #000000; }
h1, .heading { font-family: Arial; font-size: 16pt; font-weight: bold; color: #0000ff; }
h2, h3, .subheading { font-family: Arial; font-size: 12pt; font-weight: bold; color: #000080; }
h3 { font-size: 10pt; }
.keywords { font-family: Arial; font-style: italic; color: #800000; }
a, .jump1, .jump2 { font-family: Arial; color: #008000; text-decoration: underline; }
p { margin-top: 4px; margin-bottom: 4px; }
.centered { text-align: center; }
)";

const char* PageFile(unsigned code) {
    switch (code) {
    case 1:
        return "MainForm.rvf";
    case 2:
        return "PrintUMKForm.rvf";
    case 3:
        return "UMKForm.rvf";
    case 4:
        return "About.rvf";
    case 5:
        return "DirectoryForm.rvf";
    case 6:
        return "License.rvf";
    case 7:
        return "UserParamsForm.rvf";
    default:
        return nullptr;
    }
}

QString FileName(const std::string& path) {
    return QFile::decodeName(path.c_str());
}

} // namespace

TfRVHelp::TfRVHelp(QWidget* parent) : TfSimpleForm(parent), ui(std::make_unique<Ui::TfRVHelp>()) {
    ui->setupUi(this);
    rv = ui->rv;
    rv->setAccessibleName(QStringLiteral("Текст справки"));
    // A help window does not keep the program running once the main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    rv->document()->setDefaultStyleSheet(QString::fromUtf8(rvs));
    // Normal text also for a page that is a bare fragment without <html> or <body>.
    rv->document()->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    rv->document()->setDocumentMargin(12);
    PrepareRichView(rv);
    rv->viewport()->installEventFilter(this);
    connect(rv, &QTextBrowser::anchorClicked, this, [this] {
        // The view hands over the link as a QUrl, which decodes and lower-cases parts of it; the
        // target is taken from the page as stored: the anchor under the mouse, or the one that
        // holds the keyboard focus.
        QString target = std::exchange(FClickedAnchor, QString());
        if (target.isEmpty()) target = rv->textCursor().charFormat().anchorHref();
        rvJump(target);
    });
}

TfRVHelp::~TfRVHelp() = default;

void TfRVHelp::ShowHelp(unsigned code) {
    QRect bounds;
    if (fRVHelp) {
        bounds = fRVHelp->Bounds();
        fRVHelp.reset();
    } else {
        // The help unit frees its window when the program ends, while the widgets still work.
        static bool freedAtEnd = false;
        if (!freedAtEnd) {
            qAddPostRoutine(&TfRVHelp::FreeHelp);
            freedAtEnd = true;
        }
    }
    fRVHelp = std::make_unique<TfRVHelp>();
    // The place is given before the page shows, so that the window appears where it belongs.
    if (!bounds.isNull()) fRVHelp->SetBounds(bounds);
    fRVHelp->LoadPage(code);
}

void TfRVHelp::FreeHelp() {
    fRVHelp.reset();
}

void TfRVHelp::LoadPage(unsigned code) {
    const char* page = PageFile(code);
    if (!page)
        KV_ASSERTION_FAILED(std::string("На найден код файла помощи: ") + std::to_string(code));
    const std::string pagePath = globals::HelpPath + page;
    std::error_code ec;
    if (!std::filesystem::exists(pagePath, ec))
        KV_ASSERTION_FAILED(std::string("Не найден файл помощи: ") +
                            codec::FromQt(FileName(pagePath)) + std::string(" (код: ") +
                            std::to_string(code) + ")");

    // A page that cannot be read shows whatever could be read of it.
    QFile file(FileName(pagePath));
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QStringDecoder decoder = QStringDecoder::decoderForHtml(data);
    if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
    // Pictures of the page are found beside it.
    rv->setSearchPaths({FileName(std::filesystem::path(pagePath).parent_path().string())});
    rv->setHtml(decoder.decode(data));

    const std::string ownBackground = std::filesystem::path(pagePath).replace_extension(".jpg");
    if (!LoadBackground(ownBackground)) LoadBackground(globals::HelpPath + "background.jpg");
    show();
}

bool TfRVHelp::LoadBackground(const std::string& fileName) {
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec)) return false;
    QImageReader reader(FileName(fileName), "jpeg");
    const QImage picture = reader.read();
    if (picture.isNull())
        throw EInvalidGraphic(codec::FromQt(
            QStringLiteral("JPEG: %1 (%2)").arg(reader.errorString(), FileName(fileName))));
    // The root frame's texture is tiled over the whole document and scrolls with it.
    QTextFrameFormat format = rv->document()->rootFrame()->frameFormat();
    format.setBackground(QBrush(picture));
    rv->document()->rootFrame()->setFrameFormat(format);
    return true;
}

void TfRVHelp::rvJump(const QString& target) {
    shell::OpenWebAddress(codec::ToQt(globals::MakeProductLink(codec::FromQt(target))));
}

bool TfRVHelp::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    if (TfSimpleForm::FormKeyDown(key, shift)) return true;
    if (key == Qt::Key_Escape && shift == Qt::NoModifier) {
        close();
        return true;
    }
    return false;
}

bool TfRVHelp::eventFilter(QObject* watched, QEvent* event) {
    // The view reports a link when the mouse is released over the anchor it was pressed on; a
    // key activates the anchor that holds the keyboard focus instead.
    if (rv && watched == rv->viewport() && event->type() == QEvent::MouseButtonRelease)
        FClickedAnchor = rv->anchorAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    else if (event->type() == QEvent::KeyPress)
        FClickedAnchor.clear();
    return TfSimpleForm::eventFilter(watched, event);
}

void TfRVHelp::showEvent(QShowEvent* event) {
    FPlaced = true;
    TfSimpleForm::showEvent(event);
}

QRect TfRVHelp::Bounds() const {
    return FPlaced ? QRect(pos(), size()) : QRect();
}

void TfRVHelp::SetBounds(const QRect& bounds) {
    move(bounds.topLeft());
    resize(bounds.size());
    FPlaced = true;
}
