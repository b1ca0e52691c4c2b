// The program's message boxes as the user meets them.
#include "QtTestMain.h"
#include "gui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

class TestMessageBox : public QObject {
    Q_OBJECT

    // Shows a box over `parent` and reports the flags of the box that came up, closing it.
    static Qt::WindowFlags FlagsOfBoxOver(QWidget* parent) {
        Qt::WindowFlags flags;
        bool seen = false;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                flags = box->windowFlags();
                seen = true;
                box->accept();
            }
        });
        // Should the box not be found, the watchdog closes whatever is modal.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        watchdog.start(5000);
        msg::Error(parent, QStringLiteral("Текст"));
        if (!seen) qWarning("no box came up");
        return flags;
    }

private slots:
    // Shown before the main window exists (another copy holds the database), a box must come up
    // above every window, or the user cannot reach its button.
    void boxWithoutOwnerStaysOnTop() {
        QVERIFY(FlagsOfBoxOver(nullptr).testFlag(Qt::WindowStaysOnTopHint));
    }

    // Over one of the program's windows it stacks with that window as before.
    void boxOverAWindowFollowsIt() {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!FlagsOfBoxOver(&window).testFlag(Qt::WindowStaysOnTopHint));
    }
};
KV_QTEST(TestMessageBox)
#include "test_MessageBox.moc"
