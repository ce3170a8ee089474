#pragma once
// The small picture an effect dialog previews on, without Qt: the whole picture fitted into the
// preview box, or for the kernels a 1:1 crop from its centre.

#include "pixel_graphic.h"

#include <memory>

struct TPreviewSize {
    int Width = 0, Height = 0;
    bool operator==(const TPreviewSize&) const = default;
};

// The picture's size when it fits the box, else fitted keeping the aspect ratio: the longer
// relative side fills the box, the other is rounded but never below 1.
TPreviewSize PGPreviewSize(int Width, int Height, int BoxWidth, int BoxHeight);

// A 24-bit preview source of the picture at PGPreviewSize, or with Crop the box's size (at most
// the picture's) cut from its centre at full size. Empty for an empty picture.
std::unique_ptr<TPixelGraphic> PGMakePreviewSource(const TPixelGraphic& Picture, int BoxWidth,
                                                   int BoxHeight, bool Crop);

// Another view of the picture that shows a colour effect while its dialog is open, such as the
// window's picture pane. The form makes the view's copy once on the worker, at Box, and filters
// it with the same delay and generations as its own preview.
class TFilterPreviewPane {
public:
    virtual ~TFilterPreviewPane() = default;
    // The size the view shows the picture at; an empty size shows nothing.
    virtual TPreviewSize Box() const = 0;
    // The copy filtered with the dialog's current values, on the form's thread; nullptr shows
    // the picture again.
    virtual void ShowPreview(std::unique_ptr<TPixelGraphic> Image) = 0;
};
