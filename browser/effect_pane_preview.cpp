#include "effect_pane_preview.h"

#include "pg_image.h"

// The picture box is the picture at the size the pane shows it.
TPreviewSize TEffectPanePreview::Box() const {
    const TPicBox& box = FPane.PicBox();
    return {box.width(), box.height()};
}

void TEffectPanePreview::ShowPreview(std::unique_ptr<TPixelGraphic> Image) {
    FPane.SetPreviewPicture(std::move(Image));
}
