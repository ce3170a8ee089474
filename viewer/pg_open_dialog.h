#pragma once
// The image library's file dialogs: Qt's own file dialog (never the desktop's, which cannot
// hold extra panes) with a preview and an information pane at its right. A selection shows,
// 150 ms after the last change, the file's information and a small picture made on the
// background worker, while a clock turns in the preview pane.

#include "background_worker.h"
#include "pg_file_dialog_logic.h"
#include "pg_image_types.h"
#include "pg_preview_job.h"

#include <QColor>
#include <QFileDialog>
#include <QTimer>

class TPrompter;
class TPGPreviewPane;
class TPGInfoPane;
class QLineEdit;

class TPGOpenDialog : public QFileDialog {
public:
    explicit TPGOpenDialog(TPrompter& prompter, QWidget* parent = nullptr,
                           TBackgroundWorker& pool = TBackgroundWorker::Shared());
    ~TPGOpenDialog() override;

    // Runs the dialog; true when a file was chosen.
    virtual bool Execute();

    TStretchMode StretchMode() const { return FStretchMode; }
    void SetStretchMode(TStretchMode v) { FStretchMode = v; }
    TOpenOptions Options() const { return FOptions; }
    // ofShareAware is always kept: a value without it is told off and stored with it.
    void SetOptions(TOpenOptions v);
    bool UseDefaultFilter() const { return FUseDefaultFilter; }
    void SetUseDefaultFilter(bool v) { FUseDefaultFilter = v; }
    QColor ProgressClockBkColor() const { return FClockFace; }
    void SetProgressClockBkColor(QColor v) { FClockFace = v; }
    QColor ProgressClockLineColor() const { return FClockLine; }
    void SetProgressClockLineColor(QColor v) { FClockLine = v; }
    bool ProgressClockVisible() const { return FClockVisible; }
    void SetProgressClockVisible(bool v) { FClockVisible = v; }
    TPalette8BitSys24BitGraphic Palette8BitSys24BitGraphic() const { return FPalette24; }
    void SetPalette8BitSys24BitGraphic(TPalette8BitSys24BitGraphic v) { FPalette24 = v; }
    TPalette8BitSys8BitGraphic Palette8BitSys8BitGraphic() const { return FPalette8; }
    void SetPalette8BitSys8BitGraphic(TPalette8BitSys8BitGraphic v) { FPalette8 = v; }
    bool ShowInfo() const { return FShowInfo; }
    void SetShowInfo(bool v) { FShowInfo = v; }

    // "Name|patterns|" pairs, as the registry lists them.
    const QString& Filter() const { return FFilter; }
    void SetFilter(const QString& filter);
    // Position in the filter, from 1.
    int FilterIndex() const;
    void SetFilterIndex(int index);
    // The chosen file's full path after Execute; the proposed name before.
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& name) { FFileName = name; }
    const QString& InitialDir() const { return FInitialDir; }
    void SetInitialDir(const QString& folder) { FInitialDir = folder; }
    QString Title() const { return windowTitle(); }
    void SetTitle(const QString& title) { setWindowTitle(title); }

    // The extension of the format at a filter position while the registry's list is used.
    std::string FilterExtension(int index) const;
    int FilterFormatCount() const;
    virtual QString DefaultFilter() const;

    // Bits per pixel the preview is reduced to; 0 for the screen's own.
    void SetScreenDepth(int depth) { FScreenDepth = depth; }
    void SetPreviewReaders(TPGPreviewReaders readers) { FReaders = std::move(readers); }
    QWidget* Panel() const { return FPanel; }
    TPGPreviewPane* PreviewPane() const { return FPreview; }
    TPGInfoPane* InfoPane() const { return FInfo; }
    // Previews started so far, for tests of the pause after a selection change.
    int PreviewsStarted() const { return FPreviewsStarted; }

protected:
    virtual TPGDialogFormats Formats() const;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    // Puts the filter and the options into the dialog and runs it.
    bool runDialog();
    bool IsSave() const { return acceptMode() == AcceptSave; }

private:
    void buildPanel();
    void applyOptions();
    void selectionChanged(const QString& path);
    void startPreview();
    void stopPreview();
    void progressArrived(const TJobProgressEvent& event);
    void previewFinished(TJobFinishedEvent& event);
    void typeChanged(int comboIndex);
    int previewDepth() const;

    TPrompter& FPrompter;
    TStretchMode FStretchMode = smPrecise;
    TOpenOptions FOptions = PGOpenOptions({ofHideReadOnly, ofShareAware});
    bool FUseDefaultFilter = true;
    QColor FClockFace, FClockLine;
    bool FClockVisible = true;
    TPalette8BitSys24BitGraphic FPalette24 = pOptimized252Sys16;
    TPalette8BitSys8BitGraphic FPalette8 = pOptimized252Sys16;
    bool FShowInfo = true;
    QString FFilter, FFileName, FInitialDir;
    int FFilterIndex = 1;

    int FScreenDepth = 0;
    TPGPreviewReaders FReaders = TPGPreviewReaders::Files();
    QWidget* FPanel = nullptr;
    TPGPreviewPane* FPreview = nullptr;
    TPGInfoPane* FInfo = nullptr;
    QLineEdit* FNameBox = nullptr;
    std::optional<QString> FTypeChangeText;
    QString FSelected;
    QTimer FTimer;
    int FPreviewsStarted = 0;
    uint64_t FGeneration = 0;
    TJobHandle FJob;
    TJobOwner FJobs;
};

// The save dialog: the writers' list, the type proposed from the file name's extension and a
// name without extension given the chosen type's.
class TPGSaveDialog : public TPGOpenDialog {
public:
    explicit TPGSaveDialog(TPrompter& prompter, QWidget* parent = nullptr,
                           TBackgroundWorker& pool = TBackgroundWorker::Shared());
    bool Execute() override;
    QString DefaultFilter() const override;

protected:
    TPGDialogFormats Formats() const override;
};
