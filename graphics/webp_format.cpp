/*
 * Reads WebP pictures and writes lossy ones through libwebp. ReadImage reads the whole stream,
 * parses it and decodes one frame's bitstream. GetInfo reads only as many bytes as the headers
 * need and decodes no pixel. WriteImage takes the encoder settings from the JPEG quality, imports
 * the 24-bit rows into a WebPPicture and encodes it. The encoder's writer and progress callbacks
 * reach the stream and the progress scope through an EncodeContext held in the picture's custom
 * pointer.
 */
#include "webp_format.h"

#include "jpeg_format.h"
#include "webp_frames.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include <webp/decode.h>
#include <webp/encode.h>

namespace {

// A still picture's headers are in its first bytes, unless metadata chunks come before the
// image chunk; an animation needs the whole file.
std::vector<uint8_t> infoBytes(TStream& stream) {
    const int64_t start = stream.Position(), total = stream.Remaining();
    // The first try reads at most 4096 bytes; each later pass rereads from the start.
    int64_t want = std::min<int64_t>(total, 4096);
    for (;;) {
        stream.SetPosition(start);
        std::vector<uint8_t> data(static_cast<size_t>(want));
        data.resize(size_t(stream.Read(data.data(), want)));
        if (want >= total) return data;
        WebPBitstreamFeatures features;
        const VP8StatusCode status = WebPGetFeatures(data.data(), data.size(), &features);
        // A still whose features were read needs nothing more. A header that libwebp refuses for
        // any reason but shortness is returned as it is, and ParseWebP then raises for it.
        if (status == VP8_STATUS_OK && !features.has_animation) return data;
        if (status != VP8_STATUS_OK && status != VP8_STATUS_NOT_ENOUGH_DATA) return data;
        // An animation gets the whole remainder. A header still too short grows the read
        // sixteenfold, capped at total: 4096, then 65536, then 1048576 bytes.
        want = status == VP8_STATUS_OK ? total : std::min(total, want * 16);
    }
}

// What the encoder's callbacks reach; our exceptions wait here until the encoder has returned.
struct EncodeContext {
    TStream& Stream;
    TPGProgressScope& Progress;
    std::exception_ptr Pending;
};

EncodeContext& contextOf(const WebPPicture* picture) {
    return *static_cast<EncodeContext*>(picture->custom_ptr);
}

// Returning 0 makes the encoder give up. The exception is kept in Pending so that it never passes
// through the library's C code.
int writeFn(const uint8_t* data, size_t size, const WebPPicture* picture) {
    EncodeContext& ctx = contextOf(picture);
    try {
        ctx.Stream.WriteBuffer(data, int64_t(size));
        return 1;
    } catch (...) {
        ctx.Pending = std::current_exception();
        return 0;
    }
}

// The result of Step is ignored, so a handler's stop does not end the save. Only an exception
// returns 0 and aborts the encoding.
int progressFn(int percent, const WebPPicture* picture) {
    EncodeContext& ctx = contextOf(picture);
    try {
        ctx.Progress.Step(percent, 100); // a save runs to the end
        return 1;
    } catch (...) {
        ctx.Pending = std::current_exception();
        return 0;
    }
}

std::string encodeErrorText(WebPEncodingError error) {
    switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
        return PGLangStr(msgFailed, "Memory allocation");
    case VP8_ENC_ERROR_BAD_DIMENSION:
        return PGLangStr(msgInvalidSize, "picture");
    case VP8_ENC_ERROR_FILE_TOO_BIG:
        return PGLangStr(msgOutOfRange, "File size");
    default:
        return PGLangStr(msgFailed, "WebPEncode");
    }
}

// WebPPictureFree runs on every exit, including a raise after the import has allocated the
// picture's buffers. Copying is deleted, so the buffers are freed once.
struct PictureHolder {
    WebPPicture Picture;
    PictureHolder() {
        if (!WebPPictureInit(&Picture)) WebPError(PGLangStr(msgFailed, "WebPPictureInit"));
    }
    PictureHolder(const PictureHolder&) = delete;
    PictureHolder& operator=(const PictureHolder&) = delete;
    ~PictureHolder() { WebPPictureFree(&Picture); }
};

WebPConfig encoderConfig(const TPixelGraphic& image) {
    // A quality outside 1..100 raises before any encoder setting is made.
    const int quality = image.CallOptions().JPEGQuality.value_or(JPEGQuality());
    if (quality < 1 || quality > 100) WebPError(PGLangStr(msgInvalidValue, "JPEGQuality"));
    WebPConfig config;
    if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, float(quality)))
        WebPError(PGLangStr(msgFailed, "WebPConfigPreset"));
    return config;
}

// The image's rows run from the bottom: they are handed over from the top row with a negative
// stride, so the encoder reads them in picture order without a copy.
void importRows(WebPPicture& picture, TPixelGraphic& image) {
    // Zero and oversized sides raise here with their own message, not the encoder's dimension
    // error.
    if (image.Width() == 0 || image.Height() == 0) WebPError(PGLangStr(msgZeroSize));
    if (image.Width() > WEBP_MAX_DIMENSION || image.Height() > WEBP_MAX_DIMENSION)
        WebPError(PGLangStr(msgInvalidSize, "picture") + ": at most " +
                  std::to_string(WEBP_MAX_DIMENSION) + " pixels a side");
    picture.width = image.Width();
    picture.height = image.Height();
    if (!WebPPictureImportBGR(&picture, image.ScanLine(0), -int(image.BytesPerRow())))
        WebPError(encodeErrorText(picture.error_code));
}

} // namespace

// Only the two tags are compared. The RIFF size in bytes 4..7 is left to ParseWebP.
bool TWebPFileFormatReader::IsFormat(const TPGHeader& Header) const {
    return std::memcmp(Header.data(), "RIFF", 4) == 0 &&
           std::memcmp(Header.data() + 8, "WEBP", 4) == 0;
}

void TWebPFileFormatReader::ReadImage(TStream& Stream, TPixelGraphic& Image, int Index) const {
    Image.SetGamma(Image.EffectiveDisplayGamma());
    const std::vector<uint8_t> data = ReadWebPData(Stream);
    const TWebPFile file = ParseWebP(data);
    // An index past the frames returns without decoding anything.
    if (Index < 0 || size_t(Index) >= file.Bitstreams.size()) return;
    // Reducible is true, so a size hint may let libwebp scale the picture while decoding.
    DecodeWebP(file.Bitstreams[size_t(Index)], Image, true);
}

void TWebPFileFormatReader::GetInfo(TStream& Stream, int Index, TPGImageInfo& Info) const {
    // Info is cleared first, so any raise below leaves it empty.
    Info = {};
    const std::vector<uint8_t> data = infoBytes(Stream);
    const TWebPFile file = ParseWebP(data);
    // Unlike ReadImage, a bad index raises here.
    if (Index < 0 || size_t(Index) >= file.Bitstreams.size())
        WebPError(PGLangStr(msgInvalidValue, "Index"));
    const TWebPBitstreamInfo bits = WebPBitstreamInfoOf(file.Bitstreams[size_t(Index)]);
    const TGifFrameGeometry& frame = file.Animation.Frames[size_t(Index)];
    Info.ImageCount = int(file.Bitstreams.size());
    // The frame's own size, not the animation's canvas.
    Info.Width = frame.Width;
    Info.Height = frame.Height;
    // 32 reports alpha in the bitstream, although ReadImage composites the picture to 24 bits.
    Info.BitCount = bits.Alpha ? 32 : 24;
    Info.Colors = "16.7M";
    Info.SubFormat =
        std::string(bits.Lossless ? "lossless" : "lossy") + (bits.Alpha ? ", alpha" : "");
    Info.Options = file.Animated ? "animation" : "";
}

void TWebPFileFormatWriter::WriteImage(TStream& Stream, TPixelGraphic& Image) const {
    if (Image.PixelFormat() != pf24Bit) WebPError(PGLangStr(msgInvalidValue, "BitCount"));
    const WebPConfig config = encoderConfig(Image);
    PictureHolder holder;
    WebPPicture& picture = holder.Picture;
    importRows(picture, Image);
    TPGProgressScope progress(Image);
    // The context lives on this stack frame for the whole of WebPEncode, which is the only call
    // that uses the callbacks.
    EncodeContext context{Stream, progress, nullptr};
    picture.writer = writeFn;
    picture.progress_hook = progressFn;
    picture.custom_ptr = &context;
    if (WebPEncode(&config, &picture)) return;
    // A callback's exception is raised in preference to the encoder's error code, so the caller
    // sees the stream's or the handler's own error.
    if (context.Pending) std::rethrow_exception(context.Pending);
    WebPError(encodeErrorText(picture.error_code));
}

void RegisterWebPFormats(TPGRegistry& registry) {
    registry.AddReader(std::make_unique<TWebPFileFormatReader>());
    registry.AddWriter(std::make_unique<TWebPFileFormatWriter>());
}
