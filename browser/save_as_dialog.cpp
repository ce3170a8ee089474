/*
 * Opens the save dialog in the proposed file's folder with its name preset; a false Execute
 * returns nothing.
 */
#include "save_as_dialog.h"

#include "pg_open_dialog.h"

#include <QFileInfo>

std::optional<QString> AskSaveAsFile(TPrompter& prompter, QWidget* parent,
                                     const QString& proposed) {
    TPGSaveDialog dialog(prompter, parent);
    dialog.SetInitialDir(QFileInfo(proposed).absolutePath());
    dialog.SetFileName(proposed);
    if (!dialog.Execute()) return std::nullopt;
    return dialog.FileName();
}
