/*
 * Creates, renames and deletes folders, asking through the prompter and reporting Cancelled, Done
 * or Failed. Path helpers let other paths follow a rename. ChooserFolderCommands wraps the same
 * three commands for the folder chooser. There a Done result becomes the folder the tree should
 * move to, and any other result becomes nothing.
 */
#include "folder_commands.h"

#include "file_routines.h"
#include "path_text.h"
#include "prompter.h"
#include "safe_file.h"

#include <QFile>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace {

// The input window's answer: the text on OK, empty on Cancel.
QString AskName(TPrompter& prompter, const QString& caption, const QString& message,
                const QString& initial) {
    TTextQuestion question;
    question.Caption = caption;
    question.Message = message;
    question.Initial = initial;
    question.Limit = 100;
    // Cancel and an OK with nothing typed both come back empty, so callers treat them the same.
    return prompter.AskText(question).Text;
}

} // namespace

bool FolderCommandsOffered(const QString& folder) {
    // The folder must exist and, once its trailing slash is removed, must not be a drive root.
    return !folder.isEmpty() && SafeFolderExists(folder) && !IsDriveRoot(RemoveSlash(folder));
}

bool ValidFolderName(const QString& name) {
    // Trimming is used only for the emptiness test. A name with spaces around it passes and is
    // used as typed.
    return !name.trimmed().isEmpty() && !name.contains(u'/') && name != "." && name != "..";
}

bool AtOrBelow(const QString& path, const QString& folder) {
    const QString bare = RemoveSlash(path), base = RemoveSlash(folder);
    // Adding the slash to the base keeps "/a/bc" from counting as below "/a". Both "/a/b/" and
    // "/a/b" equal "/a/b".
    return bare == base || bare.startsWith(AddSlash(base));
}

QString PathAfterRename(const QString& path, const QString& from, const QString& to) {
    if (!AtOrBelow(path, from)) return path;
    // Example: path "/a/b/c", from "/a/b/", to "/a/x". The length of "/a/b" is 4, so the result is
    // "/a/x" + "/c" = "/a/x/c".
    return RemoveSlash(to) + path.mid(RemoveSlash(from).size());
}

TFolderResult createnewdir(const QString& parent, TPrompter& prompter) {
    const QString name =
        AskName(prompter, "Create Sub-Folder", "What do you want to name this new folder?", {});
    // Cancel or a blank name returns the default result, Cancelled with no path, and shows
    // nothing.
    if (name.trimmed().isEmpty()) return {};
    const QString path = AddSlash(parent) + name;
    // mkdir never takes over an entry that exists.
    if (!ValidFolderName(name) || mkdir(QFile::encodeName(path).constData(), 0777) != 0) {
        prompter.Message(TPromptKind::Error,
                         "Error encountered creating the folder, " + AddSlash(parent) + name);
        return {TFolderOutcome::Failed, {}};
    }
    return {TFolderOutcome::Done, path};
}

TFolderResult renamedirectory(const QString& folder, TPrompter& prompter) {
    const QString old = RemoveSlash(folder);
    const QString name =
        AskName(prompter, "Rename Folder", "What would you like to rename the selected folder?",
                FileNameOf(old));
    // Keeping the current name is treated like Cancel: no rename and no error.
    if (name.trimmed().isEmpty() || name == FileNameOf(old)) return {};
    // The new path sits in the same parent as the old one, so a rename never moves the folder.
    const QString renamed = FolderOf(old) + name;
    if (!ValidFolderName(name) || RenameNoReplace(old, renamed) != TRenameResult::Renamed) {
        prompter.Message(TPromptKind::Error,
                         "Glimmet encountered an error renaming the folder, " + folder);
        return {TFolderOutcome::Failed, {}};
    }
    return {TFolderOutcome::Done, renamed};
}

bool TrashFolder(const QString& folder) {
    // moveToTrash returns false where no trash is available, and dodeletedir then reports a
    // failure.
    return QFile::moveToTrash(RemoveSlash(folder));
}

bool RemoveFolderTree(const QString& folder) {
    std::error_code error;
    // encodeName gives the name as the local file system spells it, so non-ASCII names reach
    // remove_all intact.
    const std::filesystem::path path(QFile::encodeName(RemoveSlash(folder)).toStdString());
    // remove_all removes a link itself and never descends through it.
    std::filesystem::remove_all(path, error);
    // Errors arrive through the error code, not as exceptions. A path that does not exist removes
    // nothing and is not an error.
    return !error;
}

TFolderOutcome dodeletedir(const QString& folder, TPrompter& prompter, bool toTrash,
                           const TFolderTrasher& trash) {
    // Checked again here, so a missing folder or a drive root is cancelled before any question is
    // asked.
    if (!FolderCommandsOffered(folder)) return TFolderOutcome::Cancelled;
    const TPromptAnswer answer = prompter.Question(
        TPromptKind::Confirmation,
        "DIRECTORY DELETION!\n\nAre you sure you want to remove the folder, " + folder + "?",
        {TPromptAnswer::OK, TPromptAnswer::Cancel});
    if (answer != TPromptAnswer::OK) return TFolderOutcome::Cancelled;
    // The trasher is used only when toTrash is set; otherwise the whole tree is removed for good.
    if (toTrash ? trash(folder) : RemoveFolderTree(folder)) return TFolderOutcome::Done;
    prompter.Message(TPromptKind::Error,
                     "Cannot remove folder, it may be not be empty or it may be marked read-only.");
    return TFolderOutcome::Failed;
}

namespace {

std::optional<QString> doneAt(const TFolderResult& result) {
    if (result.Outcome != TFolderOutcome::Done) return std::nullopt;
    return result.Path;
}

} // namespace

TChooserFolderCommands ChooserFolderCommands(TPrompter& prompter, bool toTrash) {
    return {
        [&prompter](const QString& parent) { return doneAt(createnewdir(parent, prompter)); },
        [&prompter](const QString& folder) { return doneAt(renamedirectory(folder, prompter)); },
        [&prompter, toTrash](const QString& folder) -> std::optional<QString> {
            // Runs with the default trasher. On success the tree moves to the deleted folder's
            // parent.
            if (dodeletedir(folder, prompter, toTrash) != TFolderOutcome::Done) return std::nullopt;
            return FolderOf(RemoveSlash(folder));
        },
        FolderCommandsOffered};
}
