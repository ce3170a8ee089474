#pragma once
// The picture pane as the second view of a colour effect: while the effect's dialog is open the
// pane shows the filtered copy in place of the picture, which stays untouched. Made for one
// dialog; going away shows the picture again, whichever way the dialog ended.

#include "filter_preview.h"

class TPGImage;

class TEffectPanePreview : public TFilterPreviewPane {
public:
    explicit TEffectPanePreview(TPGImage& Pane) : FPane(Pane) {}
    ~TEffectPanePreview() override;
    TEffectPanePreview(const TEffectPanePreview&) = delete;
    TEffectPanePreview& operator=(const TEffectPanePreview&) = delete;

    TPreviewSize Box() const override;
    void ShowPreview(std::unique_ptr<TPixelGraphic> Image) override;

private:
    TPGImage& FPane;
};
