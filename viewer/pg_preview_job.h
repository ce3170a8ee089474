#pragma once
// The file dialogs' preview job: the file's information, then the picture loaded small, fitted
// into the preview area and reduced to the screen's colour depth. It runs on the background
// worker and shares nothing with the dialog: it reads only its own request.

#include "format_registry.h"
#include "pg_image_types.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

struct TPGPreviewRequest {
    std::filesystem::path File;
    int AreaWidth = 0, AreaHeight = 0; // device pixels
    TStretchMode StretchMode = smPrecise;
    TPalette8BitSys24BitGraphic Palette8BitSys24BitGraphic = pOptimized252Sys16;
    TPalette8BitSys8BitGraphic Palette8BitSys8BitGraphic = pOptimized252Sys16;
    int ScreenDepth = 24; // bits per pixel
    int64_t PixelLimit = 0;
};

// How the job reaches the file; tests slow or block them.
struct TPGPreviewReaders {
    std::function<bool(const std::filesystem::path&, TPGImageInfo&)> Info;
    // Loads with the image's call options and progress events.
    std::function<void(TPixelGraphic&, const std::filesystem::path&)> Load;
    static TPGPreviewReaders Files();
};

// What the job tells on its way.
struct TPGPreviewSink {
    std::function<void(const TPGImageInfo&)> Info;        // once, before loading
    std::function<void(int stage, int percent)> Progress; // stages count from 1
    std::function<bool()> Stopped;
    std::function<int64_t()> ClockMs; // for the progress throttle
};

// The preview, or nothing when the file has no reader, is larger than the pixel limit or the
// job was stopped. Errors of the reader pass on; the image is freed on the way out.
std::unique_ptr<TPixelGraphic> PGRunPreviewJob(const TPGPreviewRequest& request,
                                               const TPGPreviewReaders& readers,
                                               const TPGPreviewSink& sink);
