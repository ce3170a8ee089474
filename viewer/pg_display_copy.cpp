/*
 * Decides whether a picture must be shown through a converted copy and builds that copy. The
 * checks weigh the stretch mode, reduce-on-load, the screen depth, the box size and the palettes.
 * Preparing a job allocates the destination, and sometimes a 24-bit intermediate at the box size,
 * and sets the destination's palette and dithering. Running the job fills the intermediate, may
 * build an optimal palette, and converts into the destination, counting finished phases as
 * progress stages and stopping when progress says so. A job must be prepared before it runs, and
 * its Source must outlive the run.
 */
#include "pg_display_copy.h"

#include "optimal_palette.h"

#include <chrono>
#include <stdexcept>
#include <vector>

bool PGOutdatedBySize(const TPGDisplaySettings& s, int boxW, int boxH, int lastW, int lastH) {
    // Only a quality stretch without reduce-on-load depends on the box size. In fast mode, or with
    // reduce-on-load, a changed box never outdates the copy.
    return s.StretchMode != smFast && !s.ReduceOnLoad && (boxW != lastW || boxH != lastH);
}

bool PGDisplayCopyNeeded(const TPixelGraphic* image, const TPGDisplaySettings& s, int depth,
                         int boxW, int boxH, bool paintOutdated) {
    if (!image || image->Empty()) return false;
    const int b = image->BitCount();
    const bool stretching =
        s.StretchMode != smFast && (boxW != image->Width() || boxH != image->Height());
    // Two cases always need a copy: a picture deeper than a palette screen, and a quality stretch
    // to a size other than the picture's own. For example, a 24-bit picture on an 8-bit screen
    // needs a copy even unstretched.
    if ((b > depth && depth <= 8) || stretching) return true;
    // Past this line a copy can be needed only when the bit count and the depth are both 8 or
    // less. A true-colour screen or picture with no stretch is painted directly.
    if (b > 8 || depth > 8) return false;
    // With ReduceOnLoad set, a palette reduction is asked for only when paintOutdated is true.
    const bool reduce = !s.ReduceOnLoad || paintOutdated;
    // A 16-colour screen needs a copy unless the picture already has the system 16 palette.
    if (depth == 4) return image->PaletteIdent() != pSys16 && reduce;
    // On other palette screens, pSource keeps the picture's own palette, and a setting equal to
    // the picture's palette needs nothing. Any other choice needs a copy.
    return s.Palette8BitSys8BitGraphic != pSource &&
           s.Palette8BitSys8BitGraphic != image->PaletteIdent() && reduce;
}

namespace {

// A new image of the given size and format; 1 x 1 when the block cannot be had.
std::unique_ptr<TPixelGraphic> sizedImage(int w, int h, uint8_t format) {
    auto image = std::make_unique<TPixelGraphic>();
    try {
        // Sides below 1 become 1. A size that cannot be allocated falls back to 1 x 1, while the
        // job still records RequestedWidth x RequestedHeight.
        image->SetSizeAndFormat(std::max(w, 1), std::max(h, 1), format);
    } catch (const EPixelGraphic&) {
        image->SetSizeAndFormat(1, 1, format);
    } catch (const std::bad_alloc&) {
        image->SetSizeAndFormat(1, 1, format);
    }
    return image;
}

void copyPalette(TPixelGraphic& dest, const TPixelGraphic& source) {
    // Copies at most as many entries as the destination format holds, then lets the destination
    // classify the result.
    dest.SetPaletteCount(std::min(source.PaletteCount(), dest.ColorCount()));
    for (int i = 0; i < dest.PaletteCount(); ++i) dest.SetPaletteEntry(i, source.Palette()[i]);
    dest.ClassifyPalette();
}

// Palette of an 8-bit destination; answers whether an optimal palette is to be built.
bool choosePalette(TPixelGraphic& dest, const TPixelGraphic& intermediate,
                   const TPGDisplaySettings& s) {
    // A 24-bit intermediate follows the 24-bit-graphic setting and any other intermediate follows
    // the 8-bit setting. In both cases pOptimized252Sys16 defers the palette to the run, and any
    // other identifier is set now.
    if (intermediate.PixelFormat() == pf24Bit) {
        if (s.Palette8BitSys24BitGraphic == pOptimized252Sys16) return true;
        dest.SetPaletteIdent(s.Palette8BitSys24BitGraphic);
        return false;
    }
    if (s.Palette8BitSys8BitGraphic == pOptimized252Sys16) return true;
    if (s.Palette8BitSys8BitGraphic == pSource)
        copyPalette(dest, intermediate);
    else
        dest.SetPaletteIdent(s.Palette8BitSys8BitGraphic);
    return false;
}

} // namespace

TPGDisplayJob PGPrepareDisplayJob(const TPixelGraphic& image, const TPGDisplaySettings& s,
                                  int depth, int boxW, int boxH) {
    TPGDisplayJob job;
    job.Source = &image;
    const bool stretching =
        s.StretchMode != smFast && (boxW != image.Width() || boxH != image.Height());
    // The 24-bit intermediate comes first only when stretching for an 8-bit screen whose palette
    // will be optimised. The palette is then built from the stretched pixels.
    if (s.Allow24BitStretch && stretching && depth == 8 &&
        s.Palette8BitSys24BitGraphic == pOptimized252Sys16) {
        job.OwnIntermediate = sizedImage(boxW, boxH, pf24Bit);
        job.OwnIntermediate->SetStretchMode(s.StretchMode);
    }
    // Fast mode keeps the picture's own size; every other mode converts straight to the box size.
    job.RequestedWidth = s.StretchMode != smFast ? boxW : image.Width();
    job.RequestedHeight = s.StretchMode != smFast ? boxH : image.Height();
    // A depth of 7 or less gets a 4-bit copy with the system 16 palette. Depth 8 gets an 8-bit
    // copy, and anything deeper gets 24 bits.
    const uint8_t format = depth <= 7 ? pf4Bit : depth > 8 ? pf24Bit : pf8Bit;
    job.Destination = sizedImage(job.RequestedWidth, job.RequestedHeight, format);
    TPixelGraphic& dest = *job.Destination;
    if (format == pf4Bit) dest.SetPaletteIdent(pSys16);
    // job.Intermediate() is the own intermediate when one was made above and the source otherwise,
    // so the palette choice follows what will actually be converted.
    if (format == pf8Bit) job.OptimalPalette = choosePalette(dest, job.Intermediate(), s);
    dest.SetStretchMode(s.StretchMode);
    dest.SetDither(s.Dither);
    dest.SetDitherErrorLimit(s.DitherErrorLimit);
    dest.SetDitherErrorLimitAuto(s.DitherErrorLimitAuto);
    dest.SetDitherErrorLimitSoft(s.DitherErrorLimitSoft);
    dest.SetRGBWeighting(s.RGBWeighting);
    return job;
}

namespace {

// Maps an 8-bit intermediate of the destination's size through a table of nearest indices.
bool mapIndices(TPixelGraphic& dest, const TPixelGraphic& source,
                const std::function<bool(int, int)>& step) {
    // Each source palette entry is matched once with the colour cache off, and the caller's cache
    // setting is restored afterwards. Pixels then go through the 256-entry table, where indices
    // past the source's palette count read 0.
    const bool cache = dest.UseColorCache();
    dest.SetUseColorCache(false);
    std::vector<uint8_t> map(256, 0);
    for (int i = 0; i < source.PaletteCount(); ++i)
        map[i] = static_cast<uint8_t>(dest.NearestIndex(source.Palette()[i]));
    dest.SetUseColorCache(cache);
    for (int y = 0; y < dest.Height(); ++y) {
        const uint8_t* in = source.ScanLine(y);
        uint8_t* out = dest.ScanLine(y);
        for (int x = 0; x < dest.Width(); ++x) out[x] = map[in[x]];
        // Progress is asked after each row. A stop answers false at once and leaves the rows below
        // unconverted.
        if (step(y, dest.Height() - 1)) return false;
    }
    return true;
}

} // namespace

std::unique_ptr<TPixelGraphic> PGRunDisplayJob(TPGDisplayJob& job, const TPGJobProgress& progress) {
    int stage = 1;
    bool stopped = false;
    // Latches: once progress answers true, stopped stays true, and every later step answers true
    // without calling progress again.
    auto step = [&](int s, int max) { return stopped = stopped || progress(stage, s, max); };
    auto hook = [&](TPixelGraphic& image) {
        // The handler captures this call's locals by reference. It is therefore cleared once that
        // image's work is done, before the function returns.
        image.OnProgress = [&](TPixelGraphic&, int s, int max, bool& abort) {
            abort = step(s, max);
        };
    };
    TPixelGraphic& dest = *job.Destination;
    hook(dest);
    if (job.OwnIntermediate) {
        hook(*job.OwnIntermediate);
        // Stage 1 is the 24-bit stretch when there is one. Palette building and conversion each
        // take the next stage, so progress sees stages 1 to 3 at most.
        job.OwnIntermediate->CopyFrom(*job.Source);
        job.OwnIntermediate->OnProgress = nullptr;
        if (stopped) return nullptr;
        ++stage;
    }
    const TPixelGraphic& intermediate = job.Intermediate();
    if (job.OptimalPalette) {
        // 236 colours of the picture and the 16 system colours.
        CreateOptimalPalette(dest, intermediate, 252, true);
        if (stopped) return nullptr;
        ++stage;
    }
    // With an optimal palette over an 8-bit intermediate of the destination's size, pixels are
    // mapped by index lookup. Every other case goes through CopyFrom.
    if (job.OptimalPalette && intermediate.PixelFormat() == pf8Bit &&
        intermediate.Width() == dest.Width() && intermediate.Height() == dest.Height()) {
        mapIndices(dest, intermediate, step);
    } else {
        dest.CopyFrom(intermediate);
    }
    dest.OnProgress = nullptr;
    if (stopped) return nullptr;
    // The destination moves out of the job, so a job yields its picture only once.
    return std::move(job.Destination);
}

bool TPGProgressThrottle::ShouldReport(int percent, int64_t tickMs) {
    // Ticks are grouped into 50 ms buckets. Ticks 120 and 149 share bucket 2, so the second is
    // dropped whatever its percent, and a repeat of the last percent is dropped in any bucket.
    const int64_t bucket = tickMs / 50;
    if (percent == FLastPercent || bucket == FLastBucket) return false;
    FLastPercent = percent, FLastBucket = bucket;
    return true;
}

std::unique_ptr<TPixelGraphic> PGRunDisplayJobOnWorker(TPGDisplayJob& job, std::stop_token stop,
                                                       const TPGReport& report) {
    TPGProgressThrottle throttle;
    auto result = PGRunDisplayJob(job, [&](int stage, int step, int max) {
        // A requested stop answers true, which PGRunDisplayJob latches and turns into a null
        // result.
        if (stop.stop_requested()) return true;
        const int percent = TPGProgressThrottle::Percent(step, max);
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        if (throttle.ShouldReport(
                percent, std::chrono::duration_cast<std::chrono::milliseconds>(now).count()))
            report(stage, percent);
        return false;
    });
    // The intermediate is freed here on the worker whether the run finished or stopped.
    job.OwnIntermediate.reset();
    return result;
}

TPGDisplayCopy PGMakeDisplayCopy(const TPixelGraphic& image, const TPGDisplaySettings& s, int depth,
                                 int boxW, int boxH, std::stop_token stop) {
    // The copy records what it was made for even when Picture stays null.
    TPGDisplayCopy copy{nullptr, s, depth, boxW, boxH};
    // paintOutdated is passed as true, so ReduceOnLoad does not hold back a palette reduction
    // here.
    if (!PGDisplayCopyNeeded(&image, s, depth, boxW, boxH, true)) return copy;
    try {
        TPGDisplayJob job = PGPrepareDisplayJob(image, s, depth, boxW, boxH);
        // Progress is not reported. Only the stop token can cut the run short, and then Picture is
        // left null.
        copy.Picture = PGRunDisplayJobOnWorker(job, stop, [](int, int) {});
    } catch (const std::exception&) {
        // The control makes its own when it paints.
    }
    return copy;
}
