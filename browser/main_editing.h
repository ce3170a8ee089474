/*
 * TMainEditing stands between the editing code and one main window. It implements the display,
 * tool and filter-host interfaces over a reference to that window. It owns the edit model, the
 * filter effects, a rotation job and a pane preview. Model and Effects hand out references to
 * owned members, so those stay valid only while this object lives. OnAskSaveFile stays an empty
 * function until someone assigns one.
 */
#pragma once
// The main window's editing concern: the edit model acting on the window's image area through
// the edit dialogs and jobs of tools/, the effects of viewer/ and the save routine.

#include "edit_image.h"
#include "edit_model.h"
#include "filter_effects.h"

#include <functional>
#include <memory>
#include <optional>

// Forward declarations are enough here because both types are used only through a reference and a
// unique_ptr.
class TEffectPanePreview;
class TfrmMain;

class TMainEditing : public TEditDisplay, public TEditTools, public TFilterEffectHost {
public:
    explicit TMainEditing(TfrmMain& window);
    // The destructor is declared rather than defaulted because destroying the unique_ptr of the
    // incomplete TEffectPanePreview needs the complete type where the destructor is defined.
    ~TMainEditing() override;

    TEditModel& Model() { return FModel; }
    TFilterEffects& Effects() { return FEffects; }
    // Replaces Save as's file dialog, for tests.
    std::function<std::optional<QString>(const QString& proposed)> OnAskSaveFile;

    // TEditDisplay.
    bool Editable() const override;
    QString CurrentFile() const override;
    int FastFactor() const override;
    bool PaletteScreen() const override;
    std::unique_ptr<TPixelGraphic> CopyPicture() override;
    void InstallPicture(std::unique_ptr<TPixelGraphic> picture) override;
    void ShowImageChanged(bool changed) override;
    void BeginCommand() override;
    void EndCommand() override;
    void ReloadCurrent() override;
    void deletethumb(const QString& path) override;
    void RereadFolder() override;

    // TEditTools.
    void CopyToClipboard(TPixelGraphic& image) override;
    bool RunDialog(TEditCommand command, TPixelGraphic& image) override;
    std::optional<TPGRect> PickRedEyeArea(TPixelGraphic& image) override;
    std::unique_ptr<TPixelGraphic> RemoveRedEye(const TPixelGraphic& image, TPGRect area) override;
    bool StartRotation(TPixelGraphic& image, int angle) override;
    bool StartEffect(TFilterEffect effect, const TPixelGraphic& image) override;
    void CancelWork() override;
    std::optional<QString> AskSaveFile(const QString& proposed) override;
    bool saveimage(TPixelGraphic& image, const QString& path) override;
    int ImageCount(const QString& path) override;

    // TFilterEffectHost.
    void InstallFiltered(std::unique_ptr<TPixelGraphic> picture) override;
    void ShowApplyProgress(int percent) override;
    void ApplyRunning(bool running) override;
    void ApplyFailed(const QString& message) override;

private:
    TEditCall Call(TPixelGraphic& image);
    void relabel();

    // A reference, not owned, so the window must outlive this object.
    TfrmMain& FWindow;
    TEditModel FModel;
    TFilterEffects FEffects;
    std::unique_ptr<TEditJob> FRotation;
    std::unique_ptr<TEffectPanePreview> FPanePreview;
};
