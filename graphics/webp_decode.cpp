#include "webp_decode.h"

#include "alpha_composite.h"
#include "row_sink.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <webp/decode.h>
#include <webp/demux.h>

namespace {

constexpr size_t riffHeaderSize = 12, chunkHeaderSize = 8;
constexpr uint8_t animationFlag = 0x02; // of the VP8X chunk's flags

std::string statusText(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return PGLangStr(msgFailed, "Memory allocation");
    case VP8_STATUS_INVALID_PARAM:
        return PGLangStr(msgInvalid, "Decoder parameter");
    case VP8_STATUS_BITSTREAM_ERROR:
        return PGLangStr(msgInvalid, "Bitstream");
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return PGLangStr(msgNotSupportedSubformat);
    case VP8_STATUS_SUSPENDED:
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return PGLangStr(msgUnexpectedEOF);
    default:
        return PGLangStr(msgUnknownSubformat);
    }
}

void check(VP8StatusCode status) {
    if (status != VP8_STATUS_OK) WebPError(statusText(status));
}

bool tagAt(std::span<const uint8_t> data, size_t at, const char* tag) {
    return std::memcmp(data.data() + at, tag, 4) == 0;
}

// What the chunk headers say, walked here rather than by libwebp so that a damaged file is told
// by what is wrong with it.
struct TContainer {
    bool Complete = false; // the file holds every byte its RIFF size declares
    bool Animated = false;
    bool ImageChunk = false; // a still's bitstream chunk begins inside the file
    int FrameChunks = 0;
};

// A chunk running past the RIFF payload: its own size is wrong when it also runs past the file,
// the RIFF size when the file holds it.
[[noreturn]] void chunkPastEnd(std::span<const uint8_t> data, size_t at, uint64_t end) {
    const std::string tag(reinterpret_cast<const char*>(data.data() + at), 4);
    WebPError(PGLangStr(msgInvalidSize, (end > data.size() ? tag : "RIFF") + " chunk"));
}

TContainer walkContainer(std::span<const uint8_t> data) {
    if (data.size() < riffHeaderSize || !tagAt(data, 0, "RIFF") || !tagAt(data, 8, "WEBP"))
        WebPError(PGLangStr(msgNotAFile, "WebP"));
    const uint64_t declaredEnd = uint64_t(GetLE32(&data[4])) + chunkHeaderSize;
    if (declaredEnd < riffHeaderSize + chunkHeaderSize)
        WebPError(PGLangStr(msgInvalidSize, "RIFF chunk"));
    TContainer c;
    c.Complete = declaredEnd <= data.size();
    const uint64_t end = std::min<uint64_t>(declaredEnd, data.size());
    for (uint64_t at = riffHeaderSize; at + chunkHeaderSize <= end;) {
        const uint32_t size = GetLE32(&data[at + 4]);
        const uint64_t payloadEnd = at + chunkHeaderSize + size;
        if (c.Complete && payloadEnd > end) chunkPastEnd(data, at, payloadEnd);
        if (tagAt(data, at, "VP8X") && size > 0 && at + chunkHeaderSize < end)
            c.Animated = data[at + chunkHeaderSize] & animationFlag;
        if (tagAt(data, at, "ANMF")) ++c.FrameChunks;
        c.ImageChunk = c.ImageChunk || tagAt(data, at, "VP8 ") || tagAt(data, at, "VP8L");
        at = payloadEnd + (size & 1);
    }
    return c;
}

TGifFrameGeometry wholeCanvas(int width, int height, bool alpha) {
    TGifFrameGeometry g;
    g.Width = width;
    g.Height = height;
    g.Disposal = 1;
    g.HasTransparency = alpha;
    return g;
}

TWebPFile parseStill(std::span<const uint8_t> data) {
    WebPBitstreamFeatures features;
    check(WebPGetFeatures(data.data(), data.size(), &features));
    TWebPFile file;
    file.Animation.ScreenWidth = features.width;
    file.Animation.ScreenHeight = features.height;
    file.Animation.Frames = {wholeCanvas(features.width, features.height, features.has_alpha)};
    file.Bitstreams = {data};
    return file;
}

struct DemuxDeleter {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

TGifFrameGeometry geometryOf(const WebPIterator& it) {
    TGifFrameGeometry g;
    g.Left = it.x_offset;
    g.Top = it.y_offset;
    g.Width = it.width;
    g.Height = it.height;
    g.Delay = it.duration;
    g.Disposal = it.dispose_method == WEBP_MUX_DISPOSE_BACKGROUND ? 2 : 1;
    g.Blend = it.blend_method == WEBP_MUX_BLEND;
    g.HasTransparency = it.has_alpha;
    return g;
}

// The complete frames; a cut file keeps those before the cut.
void takeFrames(WebPDemuxer* demux, TWebPFile& file) {
    WebPIterator it;
    if (!WebPDemuxGetFrame(demux, 1, &it)) return;
    do {
        if (!it.complete) break;
        file.Animation.Frames.push_back(geometryOf(it));
        file.Bitstreams.emplace_back(it.fragment.bytes, it.fragment.size);
    } while (WebPDemuxNextFrame(&it));
    WebPDemuxReleaseIterator(&it);
}

TWebPFile parseAnimation(std::span<const uint8_t> data) {
    const WebPData whole{data.data(), data.size()};
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemuxPartial(&whole, &state));
    if (state == WEBP_DEMUX_PARSING_HEADER) WebPError(PGLangStr(msgUnexpectedEOF));
    if (!demux || state == WEBP_DEMUX_PARSE_ERROR) WebPError(PGLangStr(msgInvalid, "Animation"));
    TWebPFile file;
    file.Animated = true;
    TGifAnimation& a = file.Animation;
    a.ScreenWidth = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    a.ScreenHeight = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    a.LoopCount = int(WebPDemuxGetI(demux.get(), WEBP_FF_LOOP_COUNT));
    if (a.ScreenWidth <= 0 || a.ScreenHeight <= 0 ||
        BytesPerRowOf(24, a.ScreenWidth) > PGMaxImageBytes / a.ScreenHeight)
        WebPError(PGLangStr(msgInvalidSize, "canvas"));
    takeFrames(demux.get(), file);
    if (a.Frames.empty()) WebPError(PGLangStr(msgUnexpectedEOF));
    return file;
}

// Where decoded rows go: an opaque picture straight into the image; one with alpha through a
// buffer, from which each row is composited into the image (or split into colours and Alpha) as
// soon as it is complete.
class RowTarget {
public:
    RowTarget(TPixelGraphic& image, WebPDecoderConfig& config, int width, int height,
              std::vector<uint8_t>* alpha)
        : FImage(image), FAlpha(alpha), FWidth(width) {
        // With alpha the decoder writes four bytes a pixel: that buffer keeps to the picture cap
        // too, or a canvas that fits at three bytes would ask for more than the cap.
        if (config.input.has_alpha && int64_t(width) * height * 4 > PGMaxImageBytes)
            throw EPixelGraphic(PGLangStr(msgFailed, "CreateDIBSection"));
        image.SetSizeAndFormat(width, height, pf24Bit);
        WebPDecBuffer& out = config.output;
        out.is_external_memory = 1;
        WebPRGBABuffer& rgba = out.u.RGBA;
        if (!config.input.has_alpha) {
            out.colorspace = MODE_BGR;
            rgba.rgba = image.Bits();
            rgba.stride = int(image.BytesPerRow());
            rgba.size = size_t(image.ImageSize());
            config.options.flip = 1; // the image's rows run from the bottom
            if (alpha) alpha->clear();
            return;
        }
        const size_t bytes = size_t(width) * size_t(height) * 4;
        FBuffer.reset(new uint8_t[bytes]);
        out.colorspace = MODE_BGRA;
        rgba.rgba = FBuffer.get();
        rgba.stride = width * 4;
        rgba.size = bytes;
        if (alpha) alpha->assign(size_t(width) * size_t(height), 0);
    }

    // Rows up to rows (from the top) are decoded.
    void RowsDone(int rows) {
        if (!FBuffer) return;
        const uint32_t bg = FImage.BackGroundColor();
        const uint8_t under[3] = {PGBlue(bg), PGGreen(bg), PGRed(bg)};
        for (; FDone < rows; ++FDone) {
            const size_t first = size_t(FDone) * size_t(FWidth);
            const uint8_t* src = FBuffer.get() + first * 4;
            uint8_t* dst = FImage.ScanLine(FDone);
            uint8_t* cover = FAlpha ? FAlpha->data() + first : nullptr;
            for (int x = 0; x < FWidth; ++x, src += 4, dst += 3) {
                if (cover) {
                    std::copy_n(src, 3, dst);
                    cover[x] = src[3];
                } else {
                    for (int c = 0; c < 3; ++c) dst[c] = PGCompositeOver(src[c], src[3], under[c]);
                }
            }
        }
    }

private:
    TPixelGraphic& FImage;
    std::vector<uint8_t>* FAlpha;
    std::unique_ptr<uint8_t[]> FBuffer; // BGRA rows from the top; none for an opaque picture
    int FWidth;
    int FDone = 0;
};

struct IDecoderDeleter {
    void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};

// The bitstream goes to the decoder in steps, each followed by the rows it completed and a
// progress report, so a large picture shows as it arrives and can be stopped. An abort ends
// quietly; a bitstream that ends before the picture does raises.
void decodeRows(std::span<const uint8_t> bits, WebPDecoderConfig& config, RowTarget& target,
                TPixelGraphic& image) {
    const std::unique_ptr<WebPIDecoder, IDecoderDeleter> decoder(WebPIDecode(nullptr, 0, &config));
    if (!decoder) WebPError(PGLangStr(msgFailed, "WebPIDecode"));
    TPGProgressScope progress(image);
    const int height = image.Height();
    if (progress.Step(0, height)) return;
    const size_t step = std::max<size_t>(size_t(1) << 16, bits.size() / 32);
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    for (size_t fed = 0; fed < bits.size() && status == VP8_STATUS_SUSPENDED;) {
        fed = std::min(bits.size(), fed + step);
        status = WebPIUpdate(decoder.get(), bits.data(), fed);
        int rows = 0;
        WebPIDecGetRGB(decoder.get(), &rows, nullptr, nullptr, nullptr);
        target.RowsDone(rows);
        if (progress.Step(rows, height) && status == VP8_STATUS_SUSPENDED) return;
    }
    check(status);
}

WebPDecoderConfig configFor(std::span<const uint8_t> bits) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) WebPError(PGLangStr(msgFailed, "WebPInitDecoderConfig"));
    check(WebPGetFeatures(bits.data(), bits.size(), &config.input));
    return config;
}

} // namespace

void WebPError(const std::string& detail) {
    throw EPGWebPFileFormatReaderWriter("WebP: " + detail);
}

TWebPFile ParseWebP(std::span<const uint8_t> Data) {
    const TContainer c = walkContainer(Data);
    if (c.Animated && c.Complete && c.FrameChunks == 0)
        WebPError(PGLangStr(msgIsEmpty, "Animation"));
    if (c.FrameChunks > WebPMaxFrames) WebPError(PGLangStr(msgOutOfRange, "Frame count"));
    // Without its bitstream a still has only the extended header's canvas size, which may claim
    // gigabytes for a file of a few bytes: nothing is set up for it.
    if (!c.Animated && !c.ImageChunk)
        WebPError(c.Complete ? PGLangStr(msgIsEmpty, "Image") : PGLangStr(msgUnexpectedEOF));
    return c.Animated ? parseAnimation(Data) : parseStill(Data);
}

TWebPBitstreamInfo WebPBitstreamInfoOf(std::span<const uint8_t> Bitstream) {
    WebPBitstreamFeatures features;
    check(WebPGetFeatures(Bitstream.data(), Bitstream.size(), &features));
    return {features.format == 2, features.has_alpha != 0};
}

void DecodeWebP(std::span<const uint8_t> Bitstream, TPixelGraphic& Image, bool Reducible) {
    WebPDecoderConfig config = configFor(Bitstream);
    const int width = config.input.width, height = config.input.height;
    PGCheckFullSize(Image, width, height, pf24Bit);
    const TPGReduction plan = PGPlanReduction(Image.CallOptions(), width, height);
    const bool scaled = Reducible && plan.Reduces;
    config.options.use_scaling = scaled;
    config.options.scaled_width = plan.FitW;
    config.options.scaled_height = plan.FitH;
    config.options.bypass_filtering = Image.FastLoad();
    config.options.no_fancy_upsampling = Image.FastLoad();
    RowTarget target(Image, config, scaled ? plan.FitW : width, scaled ? plan.FitH : height,
                     nullptr);
    decodeRows(Bitstream, config, target, Image);
}

void DecodeWebPLayer(std::span<const uint8_t> Bitstream, TPixelGraphic& Image,
                     std::vector<uint8_t>& Alpha) {
    WebPDecoderConfig config = configFor(Bitstream);
    RowTarget target(Image, config, config.input.width, config.input.height, &Alpha);
    decodeRows(Bitstream, config, target, Image);
}
