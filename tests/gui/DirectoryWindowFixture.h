#pragma once
// The directory window on a fresh test database, shown and active, with helpers to read its rows
// and to type into its list as a user would.
#include "TestDatabase.h"
#include "codec/Codec.h"
#include "gui/MessageBox.h"
#include "gui/Shell.h"
#include "uGlobals.h"
#include "uVTVUtils.h"
#include "udmRes.h"
#include "ufDirectory.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolBar>
#include <memory>

inline std::string W(const char* utf8) {
    return std::string(utf8);
}

// Text as the exchange text and settings files keep it when it fits Windows-1251.
inline std::string Cp1251(const char* utf8) {
    return codec::ToWin1251Lossy(utf8);
}

class DirectoryWindowFixture {
public:
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TdmRes> res;
    // The window's shared read transaction, on the commands' attachment as in the program.
    std::unique_ptr<fb::Transaction> read;
    std::unique_ptr<TfDirectory> w;
    QStringList boxes;

    void SetUp(TestDdl ddl = TestDdl::Today) {
        globals::ResetSettings();
        // The user guide's own first-start opening is not what these tests look at.
        globals::IsFirstStart = false;
        boxes.clear();
        msg::SetAnswerHook([this](const msg::Box& box) {
            boxes << box.caption + "|" + box.text;
            return msg::Result::Ok;
        });
        db = std::make_unique<TestDatabase>(ddl);
        res = std::make_unique<TdmRes>();
    }

    void TearDown() {
        w.reset();
        read.reset();
        res.reset();
        db.reset();
        msg::SetAnswerHook(nullptr);
        shell::SetOpenHook(nullptr);
    }

    // The window's designed controls, found by their design names.
    TVirtualStringTree* List() const { return Find<TVirtualStringTree>("vst"); }
    QAction* Action(const char* name) const { return Find<QAction>(name); }
    QToolBar* Bar(const char* name) const { return Find<QToolBar>(name); }
    template <class T> T* Find(const char* name) const {
        T* found = w->findChild<T*>(QString::fromLatin1(name));
        if (!found) qFatal("the window has no %s", name);
        return found;
    }

    // Creates, opens and shows the window as the program does.
    void Open() {
        Make();
        Show();
    }
    // The window created and its top level read, not shown yet.
    void Make() {
        read = std::make_unique<fb::Transaction>(&db->DB());
        read->Params() = {"read_committed", "rec_version", "nowait"};
        w = std::make_unique<TfDirectory>(std::make_unique<TDirectoryFolder>(db->DB(), read.get()));
        TfDirectory::OpenDirectory();
    }
    void Show() {
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // The folders' counts follow the first rows.
        QTRY_VERIFY(!w->Folder().CountsPending());
        List()->setFocus();
    }

    // Every read and write fails until RestoreDatabase: the connection is gone.
    void BreakDatabase() {
        if (read->InTransaction()) read->Rollback();
        db->DB().Close();
    }
    void RestoreDatabase() { db->DB().Open(db->Path(), "", "", "UTF8"); }

    QStringList Rows(bool visibleOnly = false) const {
        QStringList rows;
        TVirtualStringTree* vst = List();
        for (TVirtualNode* n = vst->GetFirst(); n; n = vst->GetNext(n))
            if (!visibleOnly || vst->IsVisible(n)) rows << vst->Text(n, 0);
        return rows;
    }
    QString Focused() const {
        TVirtualNode* node = List()->FocusedNode();
        return node ? List()->Text(node, 0) : QString();
    }
    TVirtualNode* Row(int absoluteIndex) const { return List()->NodeAt(absoluteIndex); }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(List(), Qt::Key(key), modifiers);
    }
    // Typed characters, as the keyboard delivers them (Cyrillic included).
    void Type(const QString& text) {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, List(), Qt::Key(ch.toUpper().unicode()), QString(ch),
                                Qt::NoModifier);
    }
    // Focuses a row by its text, as a click would.
    void FocusRow(const QString& text) {
        for (TVirtualNode* n = List()->GetFirst(); n; n = List()->GetNext(n))
            if (List()->Text(n, 0) == text) {
                SelectNode(List(), n);
                return;
            }
        QFAIL(qPrintable("no row " + text));
    }
};
