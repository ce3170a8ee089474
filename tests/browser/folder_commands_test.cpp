// The tree's folder commands with scripted answers, on folders in a temporary home.

#include "dlg_open_directory.h"
#include "folder_commands.h"
#include "path_text.h"
#include "platform_test_support.h"
#include "scripted_prompter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class FolderCommands : public ::testing::Test {
protected:
    // Root holds photo with an inner folder and, beside it, photos2, whose name begins with photo
    // so that prefix matching on paths would show.
    FolderCommands() {
        QDir().mkpath(Root + "photo/inner");
        QDir().mkpath(Root + "photos2");
    }
    TTempHome Home;
    const QString Root = Home.Path() + "a/";
    TScriptedPrompter Prompter;
};

TEST_F(FolderCommands, CreateTakesOneNewComponentOrNothing) {
    struct TCase {
        std::optional<QString> Typed; // nothing: Cancel
        TFolderOutcome Outcome;
    };
    // Cancel, empty and blank names cancel; a name with a separator, a dot name or the existing
    // inner folder fails; only new one is made.
    const TCase cases[] = {
        {std::nullopt, TFolderOutcome::Cancelled},
        {"", TFolderOutcome::Cancelled},
        {"  ", TFolderOutcome::Cancelled},
        {"a/b", TFolderOutcome::Failed},
        {"..", TFolderOutcome::Failed},
        {".", TFolderOutcome::Failed},
        {"inner", TFolderOutcome::Failed},
        {"new one", TFolderOutcome::Done},
    };
    for (const TCase& c : cases) {
        const std::string name = c.Typed.value_or("<Cancel>").toStdString();
        Prompter.QueueTextAnswer(c.Typed);
        // Counting the prompts shown before this call lets the checks look only at what this call
        // shows.
        const size_t before = Prompter.Shown().size();
        const TFolderResult result = createnewdir(Root + "photo/", Prompter);
        EXPECT_EQ(result.Outcome, c.Outcome) << name;
        const QStringList shown = Prompter.ShownTexts().mid(static_cast<qsizetype>(before));
        // A failure shows the question and then the error naming the folder it tried to make.
        if (c.Outcome == TFolderOutcome::Failed)
            EXPECT_EQ(shown.value(1), "Error encountered creating the folder, " + Root + "photo/" +
                                          c.Typed.value_or(""))
                << name;
        else
            EXPECT_EQ(shown.size(), 1) << name; // the question only
    }
    EXPECT_TRUE(QFileInfo(Root + "photo/new one").isDir());
    // Nothing was made outside the folder or beside it.
    EXPECT_FALSE(QFileInfo::exists(Root + "photo/a"));
    EXPECT_EQ(QDir(Root).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({"photo", "photos2"}));
    EXPECT_EQ(QDir(Root + "photo").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({"inner", "new one"}));
}

TEST_F(FolderCommands, RenameNeverReplacesAndMovesOnlyTheTreeInside) {
    // Renaming onto an existing sibling fails and leaves both folders and their contents where
    // they were.
    Prompter.QueueTextAnswer("photos2"); // exists
    EXPECT_EQ(renamedirectory(Root + "photo/", Prompter).Outcome, TFolderOutcome::Failed);
    EXPECT_EQ(Prompter.ShownTexts().last(),
              "Glimmet encountered an error renaming the folder, " + Root + "photo/");
    EXPECT_TRUE(QFileInfo(Root + "photo/inner").isDir());
    EXPECT_TRUE(QFileInfo(Root + "photos2").isDir());

    Prompter.QueueTextAnswer(std::nullopt);
    EXPECT_EQ(renamedirectory(Root + "photo/", Prompter).Outcome, TFolderOutcome::Cancelled);
    // The question offers the folder's current last name, with a limit of 100.
    const auto& question = std::get<TTextQuestion>(Prompter.Shown().back());
    EXPECT_EQ(question.Initial, "photo");
    EXPECT_EQ(question.Limit, 100);

    // A name that climbs out of the parent fails, and nothing appears in the home folder.
    Prompter.QueueTextAnswer("../escape");
    EXPECT_EQ(renamedirectory(Root + "photo/", Prompter).Outcome, TFolderOutcome::Failed);
    EXPECT_FALSE(QFileInfo::exists(Home.Path() + "escape"));

    Prompter.QueueTextAnswer("pictures");
    const TFolderResult renamed = renamedirectory(Root + "photo/", Prompter);
    ASSERT_EQ(renamed.Outcome, TFolderOutcome::Done);
    // The returned path has no trailing slash, although the folder was given with one.
    EXPECT_EQ(renamed.Path, Root + "pictures");
    EXPECT_TRUE(QFileInfo(Root + "pictures/inner").isDir());

    struct TCase {
        QString Tree, After;
    };
    // Paths at or under the old folder follow it, each keeping its own trailing slash; photos2,
    // PHOTO and the parent Root stay put.
    const TCase cases[] = {{Root + "photo/", Root + "pictures/"},
                           {Root + "photo/inner/", Root + "pictures/inner/"},
                           {Root + "photo", Root + "pictures"},
                           {Root + "photos2/", Root + "photos2/"}, // beside, same first letters
                           {Root + "PHOTO/", Root + "PHOTO/"},     // another folder by case
                           {Root, Root}};
    for (const TCase& c : cases)
        EXPECT_EQ(PathAfterRename(c.Tree, Root + "photo/", renamed.Path), c.After)
            << c.Tree.toStdString();
}

TEST_F(FolderCommands, DeleteLeavesWhatALinkInsidePointsTo) {
    const QString outside = Home.Path() + "outside/";
    QDir().mkpath(outside);
    WriteWholeFile(outside + "keep.jpg", "x");
    WriteWholeFile(Root + "photo/inner/gone.jpg", "x");
    // The link inside the folder to be deleted points at a folder outside it; symlink returns 0 on
    // success.
    ASSERT_EQ(symlink(QFile::encodeName(RemoveSlash(outside)).constData(),
                      QFile::encodeName(Root + "photo/inner/link").constData()),
              0);

    Prompter.QueueAnswer(TPromptAnswer::Cancel);
    // With false as the third argument, Cancel at the question keeps the folder and OK removes it.
    EXPECT_EQ(dodeletedir(Root + "photo/", Prompter, false), TFolderOutcome::Cancelled);
    EXPECT_EQ(Prompter.ShownTexts().last(),
              "DIRECTORY DELETION!\n\nAre you sure you want to remove the folder, " + Root +
                  "photo/?");
    EXPECT_TRUE(QFileInfo(Root + "photo").isDir());

    Prompter.QueueAnswer(TPromptAnswer::OK);
    EXPECT_EQ(dodeletedir(Root + "photo/", Prompter, false), TFolderOutcome::Done);
    EXPECT_FALSE(QFileInfo::exists(Root + "photo"));
    // Removing the folder that holds the link leaves the target's file untouched.
    EXPECT_TRUE(QFileInfo(outside + "keep.jpg").isFile());
    EXPECT_TRUE(QFileInfo(Root + "photos2").isDir());
}

TEST_F(FolderCommands, AFailedTrashKeepsTheFolder) {
    QStringList trashed;
    // Records each folder it is handed and reports failure.
    auto failing = [&](const QString& folder) {
        trashed << folder;
        return false;
    };
    Prompter.QueueAnswer(TPromptAnswer::OK);
    // With true the function is called once, with the folder as passed, and its false result gives
    // Failed and a message, leaving the folder in place.
    EXPECT_EQ(dodeletedir(Root + "photo/", Prompter, true, failing), TFolderOutcome::Failed);
    EXPECT_EQ(trashed, QStringList{Root + "photo/"});
    EXPECT_EQ(Prompter.ShownTexts().last(),
              "Cannot remove folder, it may be not be empty or it may be marked read-only.");
    EXPECT_TRUE(QFileInfo(Root + "photo/inner").isDir());

    // removeRecursively does the work when the function is meant to succeed.
    auto working = [&](const QString& folder) { return QDir(folder).removeRecursively(); };
    Prompter.QueueAnswer(TPromptAnswer::OK);
    EXPECT_EQ(dodeletedir(Root + "photos2/", Prompter, true, working), TFolderOutcome::Done);
    EXPECT_FALSE(QFileInfo::exists(Root + "photos2"));
}

TEST_F(FolderCommands, NothingIsOfferedForARootOrAMountPoint) {
    // The root, an empty path and a missing folder are not offered; an ordinary folder is.
    EXPECT_FALSE(FolderCommandsOffered("/"));
    EXPECT_FALSE(FolderCommandsOffered(""));
    EXPECT_FALSE(FolderCommandsOffered(Root + "missing/"));
    EXPECT_TRUE(FolderCommandsOffered(Root + "photo/"));
    // /proc is a file system of its own wherever the tests run.
    if (QFileInfo("/proc").isDir()) {
        EXPECT_FALSE(FolderCommandsOffered("/proc/"));
    }
    // Deleting the root ends as Cancelled without asking anything.
    EXPECT_EQ(dodeletedir("/", Prompter, false), TFolderOutcome::Cancelled);
    EXPECT_TRUE(Prompter.Shown().empty());
}

} // namespace

// The chooser's tree runs the same commands and goes where each leaves it; renaming and deleting
// are not offered for the root.
TEST_F(FolderCommands, TheChoosersTreeRunsThemAndFollows) {
    int height = 400;
    TQtFolderChooser chooser(Prompter, height);
    TdlgOpenDirectory& window = chooser.Window();
    // Finds one of the tree's actions by its text, or null when none matches.
    auto action = [&](const QString& text) {
        for (QAction* a : window.directorylist->actions())
            if (a->text() == text) return a;
        return static_cast<QAction*>(nullptr);
    };
    QAction *create = action("Create Sub-Directory"), *rename = action("Rename Directory"),
            *remove = action("Delete Directory");
    ASSERT_TRUE(create && rename && remove);
    window.GoTo(Root + "photo/");
    EXPECT_FALSE(create->isEnabled() || window.btnewdir->isEnabled()) << "no commands yet";

    // Setting the commands enables all three actions on an ordinary folder.
    window.SetFolderCommands(ChooserFolderCommands(Prompter, false));
    EXPECT_TRUE(create->isEnabled() && rename->isEnabled() && remove->isEnabled());
    Prompter.QueueTextAnswer("made");
    window.btnewdir->click();
    EXPECT_TRUE(QFileInfo(Root + "photo/made").isDir());
    // After each command the chooser moves to where it leaves things: into the made or renamed
    // folder, and back to the parent after a delete.
    EXPECT_EQ(window.directoryedit->text(), Root + "photo/made/");

    Prompter.QueueTextAnswer("renamed");
    rename->trigger();
    EXPECT_TRUE(QFileInfo(Root + "photo/renamed").isDir());
    EXPECT_EQ(window.directoryedit->text(), Root + "photo/renamed/");

    Prompter.QueueAnswer(TPromptAnswer::OK);
    remove->trigger();
    EXPECT_FALSE(QFileInfo(Root + "photo/renamed").exists());
    EXPECT_EQ(window.directoryedit->text(), Root + "photo/");

    window.GoTo("/");
    EXPECT_TRUE(create->isEnabled());
    EXPECT_FALSE(rename->isEnabled() || remove->isEnabled());
}
