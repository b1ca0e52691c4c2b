// The directory window on a screen scaled by 2 with large text (FontSize=20): every button and
// label of its bars is as wide as its caption needs, and every picture is drawn from one of twice
// its size, never enlarged.
#include "DirectoryWindowFixture.h"
#include "QtTestMain.h"

#include <QToolButton>

namespace {
// Before the application exists, which reads it once.
const bool Scaled = qputenv("QT_SCALE_FACTOR", "2");
} // namespace

class TestAccessibilityScaled : public QObject {
    Q_OBJECT

    DirectoryWindowFixture f;

private slots:
    void init() {
        QVERIFY(Scaled);
        f.SetUp();
        globals::FontSize = 20;
        f.Open();
        // The window takes its bars' widths once it is up.
        QTest::qWait(200);
    }
    void cleanup() { f.TearDown(); }

    void captionsFitAndPicturesAreSharp() {
        QCOMPARE(f.w->devicePixelRatio(), 2.0);
        QStringList faults;
        for (const char* bar : {"tb", "sb1"})
            for (QToolButton* button : f.Bar(bar)->findChildren<QToolButton*>()) {
                if (!button->isVisible()) continue;
                const QString name = button->text();
                if (button->width() < button->sizeHint().width() ||
                    button->height() < button->sizeHint().height())
                    faults << QStringLiteral("%1: %2x%3, needs %4x%5")
                                  .arg(name)
                                  .arg(button->width())
                                  .arg(button->height())
                                  .arg(button->sizeHint().width())
                                  .arg(button->sizeHint().height());
                if (button->icon().isNull() || button->toolButtonStyle() == Qt::ToolButtonTextOnly)
                    continue;
                const QSize wanted = button->iconSize() * 2;
                // The icon's own pictures: a size it lacks comes out smaller, not enlarged.
                if (button->icon().actualSize(wanted) != wanted)
                    faults << name + ": no picture of " + QString::number(wanted.width());
            }
        for (QLabel* label : {f.w->Bars.lblCount})
            if (label->width() < label->sizeHint().width())
                faults << label->text() + ": cut";
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }
};
KV_QTEST(TestAccessibilityScaled)
#include "test_AccessibilityScaled.moc"
