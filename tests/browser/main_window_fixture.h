#pragma once
// The main window started offscreen in a temporary home, with scripted companions and prompter,
// and the event loop run until a condition holds.

#include "companion_windows.h"
#include "frm_main.h"
#include "pg_image.h"
#include "platform_test_support.h"
#include "registry.h"
#include "scripted_prompter.h"
#include "settings_store.h"
#include "thumb_grid.h"
#include "tips.h"
#include "user_folders.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class TFakeCompanions : public TCompanionWindows {
public:
    QStringList Shown;
    QStringList Passwords;
    std::function<void(QWidget* parent)> DuringGettingStarted; // while the window is open

    QString AskPassword(QWidget*) override {
        Shown << "Password Dialog";
        return Passwords.isEmpty() ? QString() : Passwords.takeFirst();
    }
    bool ShowGettingStarted(QWidget* parent, bool) override {
        Shown << "Getting Started";
        if (DuringGettingStarted) DuringGettingStarted(parent);
        return false; // the user unticks "show at start-up"
    }
    bool ShowTipOfTheDay(QWidget*, const TTipsFile& tips, TTipCursor& cursor, bool) override {
        Shown << cursor.Caption() + ": " + tips.Tip(cursor.Number());
        return true;
    }
};

// Runs the event loop, blocking between events as the program does, until the condition holds.
inline bool RunUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A left click on a cell of the grid, as the mouse gives it.
inline void ClickCell(TlbxThumbGrid& grid, int index) {
    const QPointF at = grid.CellRect(index).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(grid.viewport(), &press);
    QCoreApplication::sendEvent(grid.viewport(), &release);
}

// The file names the file box shows, in order.
inline QStringList Listed(const TlbxThumbGrid* files) {
    QStringList names;
    const TFileListModel* list = files->AttachedListbox();
    for (int row = 0; list && row < list->Count(); ++row)
        names << QFileInfo(list->PathAt(row)).fileName();
    return names;
}

class MainWindow : public ::testing::Test {
protected:
    MainWindow() {
        QDir().mkpath(Data);
        QDir().mkpath(Resources);
    }
    void Store(const QString& name, const QString& text) {
        TRegistry registry;
        registry.WriteString(TRegHive::CurrentUser, SettingsKeys::Main, name, text);
        registry.Save();
    }
    // The one-time hints of modes three and four, as after the user has seen them.
    void SilenceModeHints() {
        TRegistry registry;
        for (const char* hint : {"WarningModeThree", "WarningModeFour"})
            registry.WriteString(TRegHive::CurrentUser, SettingsKeys::Warning, hint, "False");
        registry.Save();
    }
    QString Stored(const QString& name) const {
        return TRegistry()
            .ReadString(TRegHive::CurrentUser, SettingsKeys::Main, name)
            .value_or("<missing>");
    }
    void Open(const QStringList& arguments = {}) {
        Registry = std::make_unique<TRegistry>();
        TFolders folders = UserFolders(Data, Temporary.Path());
        folders.Resources = Resources;
        Window = std::make_unique<TfrmMain>(
            TMainWindowContext{*Registry, Prompter, Companions, arguments, folders,
                               "/opt/glimmet/bin/glimmet", TScreenMetrics{1280, 1024, 96, 24}});
        Window->show();
    }
    void Start(const QStringList& arguments = {}) {
        Open(arguments);
        ASSERT_TRUE(RunUntil([&] { return Window->State().SetupFinished; }));
    }
    void Close() {
        Window->close();
        Window.reset();
    }
    template <class T>
    T* Child(const char* name) const {
        return Window->findChild<T*>(name);
    }
    // The buttons of the four toolbars.
    QList<QAction*> ToolbarButtons() const {
        QList<QAction*> buttons;
        for (const QString& name : ToolbarNames())
            for (QAction* action : Window->findChild<QToolBar*>(name)->actions())
                if (!action->isSeparator() && !qobject_cast<QWidgetAction*>(action))
                    buttons << action;
        return buttons;
    }
    int ImageWidth() const {
        const TPixelGraphic* image = Child<TPGImage>("PGImage")->PixelGraphic();
        return image ? image->Width() : 0;
    }
    // A black picture ten pixels high in the pictures folder.
    QString WriteImage(const QString& name, int width) { return WriteColoured(name, width, 10, 0); }
    // A picture of one colour, 0x00BBGGRR, in a folder of the home.
    QString WriteColoured(const QString& name, int width, int height, uint32_t colour,
                          const QString& folder = "pics/") {
        TPixelGraphic image;
        image.SetSizeAndFormat(width, height, pf24Bit);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.SetPixelColor(x, y, colour);
        const QString path = Home.Path() + folder + name;
        QDir().mkpath(Home.Path() + folder);
        image.SaveToFile(QFile::encodeName(path).toStdString());
        return path;
    }

    TTempHome Home;
    const QString Data = Home.Path() + "data/Corvane/Glimmet/";
    const QString Resources = Home.Path() + "share/glimmet/";
    TPrivateTempFolder Temporary;
    TScriptedPrompter Prompter;
    TFakeCompanions Companions;
    std::unique_ptr<TRegistry> Registry;
    std::unique_ptr<TfrmMain> Window;
};
