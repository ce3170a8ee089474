// Feeds one reader (FUZZ_EXTENSION) or the whole registry with arbitrary bytes: every declared
// frame or page is loaded and the result must be a consistent image. The GIF and WebP targets
// also play the animation through the compositor (FUZZ_GIF_COMPOSE, FUZZ_WEBP_COMPOSE); the JPEG
// target saves a small picture again with the segments it was read with and looks for an Exif
// preview (FUZZ_JPEG_SEGMENTS).

#include "format_registry.h"
#if defined(FUZZ_GIF_COMPOSE) || defined(FUZZ_WEBP_COMPOSE)
#define FUZZ_COMPOSE
#include "gif_compose.h"
#endif
#ifdef FUZZ_WEBP_COMPOSE
#include "webp_frames.h"
#endif
#ifdef FUZZ_JPEG_SEGMENTS
#include "exif.h"
#include "exif_preview.h"
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int64_t maxFuzzPixels = int64_t(1) << 25;

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void checkImage(const TPixelGraphic& image) {
    require(image.Width() >= 0 && image.Height() >= 0, "sizes not negative");
    require(image.PaletteCount() >= 0 && image.PaletteCount() <= 256, "palette within 0..256");
    if (image.Empty()) {
        require(image.ImageSize() == 0 || image.Width() == 0 || image.Height() == 0,
                "no sizes without memory");
        return;
    }
    require(image.BytesPerRow() == BytesPerRowOf(image.BitCount(), image.Width()), "row stride");
    require(image.ImageSize() == image.BytesPerRow() * image.Height(), "memory matches sizes");
    require(image.PixelFormat() != pf24Bit || image.PaletteCount() == 0, "no palette at 24 bits");
    uint32_t mix = 0;
    // 64-bit steps: a width near 2^31 must not wrap the sample position.
    for (int64_t y = 0; y < image.Height(); y += 1 + image.Height() / 64)
        for (int64_t x = 0; x < image.Width(); x += 1 + image.Width() / 64) {
            const uint32_t v = image.GetPixel(int(x), int(y));
            require(image.PixelFormat() == pf24Bit || v < static_cast<uint32_t>(image.ColorCount()),
                    "index fits the format");
            mix ^= image.GetPixelColor(int(x), int(y));
        }
    require(mix <= 0xFFFFFF, "packed colours");
}

// The reader the pipeline would choose, if it is one of the target's formats.
const TFileFormatReader* readerFor(TStream& stream) {
#ifdef FUZZ_EXTENSIONS
    const std::string wanted = "," FUZZ_EXTENSIONS ",";
    const std::string first = wanted.substr(1, wanted.find(',', 1) - 1);
    const TFileFormatReader* reader = PGRegistry().FindReader(stream, first);
    if (!reader || wanted.find("," + reader->Extension + ",") == std::string::npos) return nullptr;
    return reader;
#else
    return PGRegistry().FindReader(stream, "tga");
#endif
}

#ifdef FUZZ_JPEG_SEGMENTS
// The segments read go out again unchanged in size, the Exif block saying upright.
void saveWithSegments(TPixelGraphic& image) {
    const std::shared_ptr<const TPGJPEGSegments> segments = image.JPEGSegments();
    if (!segments || image.Empty() || int64_t(image.Width()) * image.Height() > 4096) return;
    TMemoryStream saved;
    image.SaveToStreamAs(saved, "jpg");
    saved.SetPosition(0);
    TPixelGraphic back;
    back.LoadFromStream(saved);
    // A block of the header alone says nothing and is not written.
    const size_t kept = segments->Exif.size() > 6 ? segments->Exif.size() : 0;
    const std::shared_ptr<const TPGJPEGSegments> written = back.JPEGSegments();
    require((written ? written->Exif.size() : 0) == kept, "Exif block kept");
    if (kept) require(ExifOrientation(std::span(written->Exif).subspan(6)) == 1, "Exif upright");
}

// The preview a thumbnail may use instead of the picture lies wholly inside its block.
void checkExifPreview(TStream& stream) {
    stream.SetPosition(0);
    const std::vector<uint8_t> block = ReadJPEGExifBlock(stream);
    require(stream.Position() == 0, "stream left where it was");
    if (const std::optional<TExifPreview> preview = FindExifPreview(block))
        require(preview->Length <= block.size() &&
                    preview->Offset <= block.size() - preview->Length,
                "preview inside the block");
}
#endif

// With a hint, the picture must come out no larger than twice the box allows.
void loadIndex(const TFileFormatReader& reader, TStream& stream, int index, int hint) {
    TPixelGraphic image;
    TPGCallOptions options;
    options.WarningAction = pgwaIgnore;
    options.HintWidth = options.HintHeight = hint;
#ifdef FUZZ_WHOLE_DECODE
    // These libraries decode the whole picture even for a small box, in their own memory, where
    // the progress check below cannot reach: the declared size is capped before they start.
    options.PixelLimit = maxFuzzPixels;
#endif
    image.SetCallOptions(options);
    // A few hundred bytes of JPEG may rightly declare a picture of a gigabyte, which decodes in
    // seconds, not the milliseconds a fuzzer needs: such loads are stopped at their first
    // progress step, which also runs the readers' abort paths.
    image.OnProgress = [](TPixelGraphic& sender, int, int, bool& abort) {
        abort = abort || int64_t(sender.Width()) * sender.Height() > maxFuzzPixels;
    };
    stream.SetPosition(0);
    try {
        PGLoadImage(PGRegistry(), image, stream, reader.Extension, index);
        if (hint > 0 && !image.Empty())
            require(image.Width() < 2 * hint || image.Height() < 2 * hint, "reduced to the hint");
    } catch (const std::exception&) {
    }
    checkImage(image);
#ifdef FUZZ_JPEG_SEGMENTS
    saveWithSegments(image);
    checkExifPreview(stream);
#endif
}

#ifdef FUZZ_COMPOSE
std::shared_ptr<const TAnimationFrames> framesOf(TStream& stream) {
#ifdef FUZZ_GIF_COMPOSE
    return std::make_shared<const TGifFrames>(stream);
#else
    return std::make_shared<const TWebPFrames>(stream);
#endif
}

// Every composed frame is the whole canvas: the logical screen, or as far as the frames reach
// on a zero side. Around the first frame's rectangle the first picture is still background.
void checkFirstFrame(const TPixelGraphic& image, const TGifFrameGeometry& f, uint32_t background) {
    for (int y = 0; y < image.Height(); y += 1 + image.Height() / 32)
        for (int x = 0; x < image.Width(); x += 1 + image.Width() / 32) {
            const bool inside =
                x >= f.Left && x - f.Left < f.Width && y >= f.Top && y - f.Top < f.Height;
            require(inside || image.GetPixelColor(x, y) == background, "background around frame 0");
        }
}

void composeFrames(TStream& stream) {
    constexpr uint32_t background = PGColor(1, 2, 3);
    stream.SetPosition(0);
    try {
        const auto frames = framesOf(stream);
        const TGifAnimation& a = frames->Animation();
        int width = a.ScreenWidth, height = a.ScreenHeight;
        for (const TGifFrameGeometry& f : a.Frames) {
            if (a.ScreenWidth == 0) width = std::max(width, f.Left + f.Width);
            if (a.ScreenHeight == 0) height = std::max(height, f.Top + f.Height);
        }
        TGifCompositor compositor(frames, background, int64_t(1) << 22);
        // One step past the last of the first frames, so a short animation wraps.
        const int steps = std::min(compositor.FrameCount(), 8) + 1;
        for (int step = 0; step < steps; ++step) {
            const std::unique_ptr<TPixelGraphic> image = compositor.Next();
            checkImage(*image);
            require(image->Width() == width && image->Height() == height, "frame is the canvas");
            require(image->Empty() || image->PixelFormat() == pf24Bit, "canvas at 24 bits");
            if (compositor.Index() == 0) checkFirstFrame(*image, a.Frames[0], background);
        }
        checkImage(*compositor.Frame(0));
    } catch (const std::exception&) {
    }
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBorrowedStream stream({data, size});
    const TFileFormatReader* reader = readerFor(stream);
    if (!reader) return 0;
    TPGImageInfo info;
    int count = 1;
    try {
        reader->GetInfo(stream, 0, info);
        count = info.ImageCount;
    } catch (const std::exception&) {
    }
    // Every other input also goes through the reduced load a thumbnail would ask for.
    const int hint = size % 2 ? 48 : 0;
    for (int index = 0; index < std::clamp(count, 1, 8); ++index)
        loadIndex(*reader, stream, index, hint);
#ifdef FUZZ_COMPOSE
    composeFrames(stream);
#endif
    return 0;
}
