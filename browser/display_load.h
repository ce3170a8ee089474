#pragma once
// Loading the picture the image area shows, as a job on the background worker: the JPEG path
// with its fast reduction and the general path through the format registry. The window thread
// only submits the request and takes the result from the job's final event.

#include "pg_display_copy.h"
#include "pixel_graphic.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TJobContext;
class TGifCompositor;

struct TDisplayLoadRequest {
    QString Path;
    // ".JPG", ".JPE" or ".JPEG": decoded by the JPEG library at the fast factor.
    bool JpegPath = false;
    // The fast button is enabled and down.
    bool Fast = false;
    int FastMethod = 1; // 1..4
    QSize Area;         // the image panel
    bool Shrink = true; // shrink for this load, before the fast choice
    // The picture decoded so far comes with the progress, at the size it is shown.
    bool Incremental = false;
    // A multishow cell: the picture is fitted into a cell of this size on the background.
    QSize Cell;
    uint32_t Background = 0;
    // With a screen depth, the display copy the image area will want is made on the worker too,
    // for the fit of the picture in Area with these settings.
    int ScreenDepth = 0;
    TPGDisplaySettings CopySettings;
    bool Stretch = false; // pictures smaller than the area are stretched to it
};

struct TDisplayLoaded {
    std::unique_ptr<TPixelGraphic> Picture;
    int FastFactor = 1;
    bool Shrink = true;
    QString Dimensions; // from the header, as 640x480x24bit
    int64_t FileSize = 0;
    // A GIF or WebP of two or more frames, parsed once, with Picture its first frame composed.
    std::shared_ptr<TGifCompositor> Animation;
    TPGDisplayCopy DisplayCopy;
};

// Runs on the worker: reports progress as percent (stage 0), with an incremental request the
// picture so far as its payload (a std::unique_ptr<TPixelGraphic>), and stops at the decoder's
// next progress step once a stop is requested. Raises on a load error; the message is the reader's.
TDisplayLoaded RunDisplayLoad(const TDisplayLoadRequest& request, TJobContext& context);

// What the window submits; tests put a slow or failing loader in its place.
using TDisplayLoader =
    std::function<TDisplayLoaded(const TDisplayLoadRequest& request, TJobContext& context)>;
