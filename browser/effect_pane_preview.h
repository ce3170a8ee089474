#pragma once
// The picture pane as the second view of a colour effect: the pane shows the filtered copy in
// place of the picture, which stays untouched, until told to show the picture again or given a
// new picture.

#include "filter_preview.h"

class TPGImage;

class TEffectPanePreview : public TFilterPreviewPane {
public:
    explicit TEffectPanePreview(TPGImage& Pane) : FPane(Pane) {}

    TPreviewSize Box() const override;
    void ShowPreview(std::unique_ptr<TPixelGraphic> Image) override;

private:
    TPGImage& FPane;
};
