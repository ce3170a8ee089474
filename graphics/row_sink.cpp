/*
 * Routes each decoded row either into the image or into a sample for a smaller box.
 * PGPlanReduction picks the fitted and sampled sizes. TPGRowSink then hands out one of three
 * things: the image's own rows, a band of stored rows that is later turned into the image, or one
 * scratch row whose picked columns are copied into the sample when the next row is asked for.
 * Finish keeps the last pending row, averages the sample down to the fitted size and orients the
 * picture.
 */
#include "row_sink.h"

#include "format_registry.h"
#include "orientation.h"
#include "pixel_rows.h"

#include <algorithm>
#include <cstring>

TPGReduction PGPlanReduction(const TPGCallOptions& options, int w, int h) {
    TPGReduction plan;
    PGFitToHint(options, w, h, plan.FitW, plan.FitH);
    // Example: 4000 x 3000 fitted to 400 x 300 reduces, because both sides are at least twice the
    // fit, and it samples min(4000, 1600) x min(3000, 1200) = 1600 x 1200.
    plan.Reduces = w > 0 && h > 0 && w >= 2 * int64_t(plan.FitW) && h >= 2 * int64_t(plan.FitH);
    // Beyond four times the box the picture is sampled first: the cost follows the box, where
    // averaging a hostile row of fifty million pixels would take minutes.
    plan.SampleW = static_cast<int>(std::min<int64_t>(w, 4 * int64_t(plan.FitW)));
    plan.SampleH = static_cast<int>(std::min<int64_t>(h, 4 * int64_t(plan.FitH)));
    return plan;
}

void PGAverageSample(TPixelGraphic& image, int fitW, int fitH) {
    ApplyGammaCorrection(image);
    TPixelGraphic reduced;
    reduced.SetCallOptions(image.CallOptions());
    reduced.SetStretchMode(smPrecise);
    reduced.SetSizeAndFormat(fitW, fitH, pf24Bit);
    reduced.StretchCopy(0, 0, image, image.Height(), image.Width(), 0, 0, fitH, fitW);
    image.SetSizeAndFormat(fitW, fitH, pf24Bit);
    // Both images are fitW x fitH at 24 bits here, so the reduced bytes fill the resized image
    // exactly.
    std::copy_n(reduced.Bits(), reduced.ImageSize(), image.Bits());
    image.SetPaletteIdent(pTrueColor);
}

namespace {

std::vector<int> picks(int n, int size) {
    std::vector<int> at(static_cast<size_t>(n));
    // With n <= size, as in each call here, consecutive picks differ by size / n >= 1 before
    // rounding down, so they rise strictly, which keepPending's binary search relies on. When n ==
    // size, pick i is i.
    for (int i = 0; i < n; ++i) at[static_cast<size_t>(i)] = PGSamplePick(i, n, size);
    return at;
}

} // namespace

void PGCheckFullSize(const TPixelGraphic& image, int w, int h, uint8_t format) {
    if (w < 0) throw EPGInvalidSize(PGLangStr(msgNegativeWidth));
    if (h < 0) throw EPGInvalidSize(PGLangStr(msgNegativeHeight));
    const int64_t rowBytes = BytesPerRowOf(BitCountOfPixelFormat(format), w);
    const int64_t limit = image.CallOptions().PixelLimit;
    // Dividing the cap by h avoids multiplying rowBytes by h, and h == 0 skips the byte check. A
    // limit of 0 or below checks no pixel count.
    if ((h > 0 && rowBytes > PGMaxImageBytes / h) || (limit > 0 && int64_t(w) * h > limit))
        throw EPixelGraphic(PGLangStr(msgFailed, "CreateDIBSection"));
}

// Stored rows gathered for an orientation that exchanges the axes: a band this tall keeps the
// turn cache-friendly without a second copy of the whole picture.
constexpr int bandRows = 32;

TPGRowSink::TPGRowSink(TPixelGraphic& image, int width, int height, uint8_t pixelFormat,
                       bool reducible, int orientation)
    : FImage(image), FWidth(width), FHeight(height), FFormat(pixelFormat),
      FPlan(PGPlanReduction(image.CallOptions(), width, height)), FOrientation(orientation) {
    if (!FPlan.Reduces || !reducible) {
        FPlan.Reduces = false;
        if (turns()) {
            // The band holds up to 32 stored rows at the stored width, while the image is sized
            // with width and height exchanged.
            FBand.SetSizeAndFormat(width, std::min(height, bandRows), pixelFormat);
            image.SetSizeAndFormat(height, width, pixelFormat);
        } else {
            image.SetSizeAndFormat(width, height, pixelFormat);
        }
        return;
    }
    // The full picture is refused by the same rules, though it is never made.
    PGCheckFullSize(image, width, height, pixelFormat);
    image.SetSizeAndFormat(FPlan.SampleW, FPlan.SampleH, pixelFormat);
    FRowPicks = picks(FPlan.SampleH, height);
    FColumnPicks = picks(FPlan.SampleW, width);
    // The scratch row is as wide as the full picture, because readers write whole stored rows.
    FScratch.resize(static_cast<size_t>(BytesPerRowOf(BitCountOfPixelFormat(pixelFormat), width)));
}

bool TPGRowSink::turns() const {
    return !FPlan.Reduces && PGSwapsAxes(FOrientation);
}

// The band holds the rows written since its start, one after another.
void TPGRowSink::turnBand() {
    PGTurnStoredRows(FImage, FBand, FOrientation, FBandStart, FBandEnd - FBandStart);
    FBandStart = FBandEnd;
}

uint8_t* TPGRowSink::Row(int y) {
    if (turns()) {
        // A row that does not follow the band's last one, or a full band, sends the band to the
        // image first. For example, rows 0 to 31 fill the band, and asking for row 32 turns them
        // and starts a new band at 32.
        if (y != FBandEnd || FBandEnd - FBandStart == FBand.Height()) {
            turnBand();
            FBandStart = FBandEnd = y;
        }
        FBandEnd = y + 1;
        return FBand.ScanLine(y - FBandStart);
    }
    if (!FPlan.Reduces) return FImage.ScanLine(y);
    keepPending();
    // Zeroing leaves any part a reader does not write at 0 rather than holding the previous row's
    // bytes.
    std::fill(FScratch.begin(), FScratch.end(), uint8_t(0));
    FPending = y;
    return FScratch.data();
}

void TPGRowSink::keepPending() {
    const int y = FPending;
    // FPending is cleared before the checks, so a row is kept at most once.
    FPending = -1;
    const auto at = std::lower_bound(FRowPicks.begin(), FRowPicks.end(), y);
    // A row that was not picked, or no pending row at all, is dropped.
    if (y < 0 || at == FRowPicks.end() || *at != y) return;
    uint8_t* out = FImage.ScanLine(static_cast<int>(at - FRowPicks.begin()));
    if (FPlan.SampleW == FWidth) {
        std::memcpy(out, FScratch.data(), static_cast<size_t>(FImage.BytesPerRow()));
        return;
    }
    const uint8_t* in = FScratch.data();
    for (int x = 0; x < FPlan.SampleW; ++x) {
        const int from = FColumnPicks[static_cast<size_t>(x)];
        if (FFormat == pf24Bit)
            std::memcpy(out + 3 * int64_t(x), in + 3 * int64_t(from), 3);
        else
            PGSetRowIndex(out, FFormat, x, PGRowIndex(in, FFormat, from));
    }
}

void TPGRowSink::Finish() {
    if (FFinished) return;
    FFinished = true;
    // PGOrientImage is not called for a turned picture; only its last band still has to be turned.
    if (turns()) {
        turnBand();
        return;
    }
    if (FPlan.Reduces) {
        keepPending();
        if (!FImage.Empty()) PGAverageSample(FImage, FPlan.FitW, FPlan.FitH);
    }
    PGOrientImage(FImage, FOrientation);
}
