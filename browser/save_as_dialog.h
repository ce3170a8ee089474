#pragma once
// Save as's file question: the image library's save dialog with the proposed name. Apart from
// the picture control, whose header cannot share a source file with the dialog's.

#include <QString>

#include <optional>

class QWidget;
class TPrompter;

// The chosen file; nothing after Cancel. The dialog asks nothing about replacing a file.
std::optional<QString> AskSaveAsFile(TPrompter& prompter, QWidget* parent, const QString& proposed);
