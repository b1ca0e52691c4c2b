#include "uSectionWork.h"

#include "gui/WaitCursor.h"
#include "uAsyncTask.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>

namespace {

std::mutex hookLock;
sectionwork::TProgressHook progressHook;

// The progress window: what runs and how far it has come, and "Отмена". Escape, "Отмена" and
// closing it all ask the job to stop; it stays open (and modal) until the job has ended.
class TProgressWindow : public QDialog {
public:
    TProgressWindow(QWidget* parent, const QString& doing) : QDialog(parent), FDoing(doing) {
        // Only the window whose job it is waits: help and the quick paste stay at hand.
        setWindowModality(Qt::WindowModal);
        setObjectName(QStringLiteral("SectionProgress"));
        setWindowTitle(QStringLiteral("Подождите"));
        // A window of a fixed size, closed only by its own button, as a progress window is.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
        auto* layout = new QVBoxLayout(this);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        FLabel = new QLabel(doing, this);
        FLabel->setMinimumWidth(320);
        layout->addWidget(FLabel);
        auto* bar = new QProgressBar(this);
        // The count ahead is not known: the bar only shows that the work goes on.
        bar->setRange(0, 0);
        layout->addWidget(bar);
        auto* buttons = new QDialogButtonBox(this);
        FCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
        connect(buttons, &QDialogButtonBox::rejected, this, &TProgressWindow::reject);
        layout->addWidget(buttons);
    }
    std::function<void()> OnCancel;

    void Progressed(int records) {
        if (FCancelled) return;
        FLabel->setText(QStringLiteral("%1 %2").arg(FDoing).arg(records));
    }
    void reject() override {
        if (FCancelled) return;
        FCancelled = true;
        FLabel->setText(QStringLiteral("Отмена..."));
        FCancel->setEnabled(false);
        if (OnCancel) OnCancel();
    }

private:
    QString FDoing;
    QLabel* FLabel;
    QPushButton* FCancel;
    bool FCancelled = false;
};

} // namespace

void sectionwork::SetProgressHook(TProgressHook hook) {
    const std::lock_guard lock(hookLock);
    progressHook = std::move(hook);
}

TSectionWorkEnd RunSectionWork(QWidget* window, const QString& doing, const TSectionJob& job) {
    // The task posts to the loop and the progress window: declared before it, they go only
    // once it has ended.
    QEventLoop loop;
    TProgressWindow progress(window, doing);
    TSectionWorkEnd end;
    bool ended = false;
    const fb::Attachment* const like = CommandDatabase;
    TAsyncTask task;
    task.Run<TSectionWorkEnd>(
        &loop,
        [like, &job](std::stop_token stop, const TAsyncTask::TProgress& report) {
            const TDirectoryProgress hooked = [&](int records) {
                report(records);
                const std::lock_guard lock(hookLock);
                if (progressHook) progressHook(records, stop);
            };
            const TDBResult result = OnOwnConnection(like, [&] { return job(stop, hooked); });
            return TSectionWorkEnd{result.Done, !result.Done && stop.stop_requested(),
                                   result.Failure};
        },
        [&](TSectionWorkEnd result) {
            end = std::move(result);
            ended = true;
            loop.quit();
        },
        [&progress](int records) { progress.Progressed(records); });
    progress.OnCancel = [&task] { task.RequestStop(); };

    // A loop that returns with neither the job ended nor the delay over was told to end (the
    // program ends): every later one would return at once.
    bool delayOver = false;
    {
        const TWaitCursor wait;
        QTimer delay;
        delay.setSingleShot(true);
        QObject::connect(&delay, &QTimer::timeout, &loop, [&] {
            delayOver = true;
            loop.quit();
        });
        delay.start(sectionwork::ProgressDelay);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!ended && delayOver) {
        progress.show();
        loop.exec();
    }
    // Ended, or the program ends: whatever the job still does is taken back first.
    if (!ended) task.RequestStop();
    task.Finish();
    return end;
}
