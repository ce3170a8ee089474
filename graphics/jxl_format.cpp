#include "jxl_format.h"

#include "whole_decode.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <jxl/decode.h>

namespace {

const std::string prefix = "JPEG XL: ";

[[noreturn]] void jxlError(const std::string& detail) {
    throw EPGJXLFileFormatReader(prefix + detail);
}

struct DecoderDestroy {
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};

// A decoder fed from the stream in growing chunks, so reading the header reads little of a
// large file and bytes the decoder keeps for later are copied a bounded number of times. The
// input is closed only when the decoder asks for more at the end of the stream: an error after
// that is the file ending early.
class JxlSession {
public:
    JxlSession(TStream& stream, int events) : FStream(stream), FDecoder(JxlDecoderCreate(nullptr)) {
        if (!FDecoder) jxlError(PGLangStr(msgFailed, "JxlDecoderCreate"));
        if (JxlDecoderSubscribeEvents(FDecoder.get(), events) != JXL_DEC_SUCCESS ||
            JxlDecoderSetUnpremultiplyAlpha(FDecoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS)
            jxlError(PGLangStr(msgFailed, "JxlDecoderSubscribeEvents"));
    }

    JxlDecoder* Decoder() const { return FDecoder.get(); }

    // The next event; an error of the decoder or a stream that ends too early raises.
    JxlDecoderStatus Next() {
        for (;;) {
            const JxlDecoderStatus status = JxlDecoderProcessInput(FDecoder.get());
            if (status == JXL_DEC_ERROR)
                jxlError(FClosed ? PGLangStr(msgUnexpectedEOF)
                                 : PGLangStr(msgInvalid, "Codestream"));
            if (status != JXL_DEC_NEED_MORE_INPUT) return status;
            if (!feed()) jxlError(PGLangStr(msgUnexpectedEOF));
        }
    }

    // Runs to the event, raising for any other.
    void Expect(JxlDecoderStatus wanted) {
        if (Next() != wanted) jxlError(PGLangStr(msgUnknownSubformat));
    }

private:
    bool feed() {
        if (FClosed) return false;
        const size_t kept = FInput.empty() ? 0 : JxlDecoderReleaseInput(FDecoder.get());
        std::vector<uint8_t> next(FInput.end() - static_cast<std::ptrdiff_t>(kept), FInput.end());
        const size_t chunk = std::max<size_t>(size_t(1) << 16, FInput.size());
        next.resize(kept + chunk);
        const int64_t got = FStream.Read(next.data() + kept, static_cast<int64_t>(chunk));
        next.resize(kept + static_cast<size_t>(std::max<int64_t>(got, 0)));
        FInput = std::move(next);
        if (!FInput.empty()) JxlDecoderSetInput(FDecoder.get(), FInput.data(), FInput.size());
        if (got <= 0) {
            JxlDecoderCloseInput(FDecoder.get());
            FClosed = true;
        }
        return true;
    }

    TStream& FStream;
    std::unique_ptr<JxlDecoder, DecoderDestroy> FDecoder;
    std::vector<uint8_t> FInput;
    bool FClosed = false;
};

JxlBasicInfo basicInfo(JxlSession& session) {
    session.Expect(JXL_DEC_BASIC_INFO);
    JxlBasicInfo info{};
    if (JxlDecoderGetBasicInfo(session.Decoder(), &info) != JXL_DEC_SUCCESS)
        jxlError(PGLangStr(msgFailed, "JxlDecoderGetBasicInfo"));
    if (info.xsize == 0 || info.ysize == 0) jxlError(PGLangStr(msgZeroSize));
    return info;
}

// Orientations 5 to 8 exchange the axes; the library turns the picture upright.
bool swapsAxes(const JxlBasicInfo& info) {
    return info.orientation >= JXL_ORIENT_TRANSPOSE;
}

int uprightWidth(const JxlBasicInfo& info) {
    return static_cast<int>(
        std::min<uint32_t>(swapsAxes(info) ? info.ysize : info.xsize, INT32_MAX));
}

int uprightHeight(const JxlBasicInfo& info) {
    return static_cast<int>(
        std::min<uint32_t>(swapsAxes(info) ? info.xsize : info.ysize, INT32_MAX));
}

// An animation's frames, each composed onto the whole canvas, counted from their headers alone
// (the library skips their data); no more than a GIF's frame count can reach.
constexpr int maxFrames = 65535;

int frameCount(JxlSession& session) {
    int count = 0;
    while (session.Next() == JXL_DEC_FRAME)
        if (++count == maxFrames) break;
    return count;
}

void decode(TStream& stream, TPixelGraphic& image, int index) {
    JxlSession session(stream, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE);
    const JxlBasicInfo info = basicInfo(session);
    if (index < 0 || index >= maxFrames || (index > 0 && !info.have_animation))
        jxlError(PGLangStr(msgInvalid, "Index"));
    const int width = uprightWidth(info), height = uprightHeight(info);
    // Refused over the caps here, before the output buffer exists.
    TPGWholeDecode target(image, width, height);
    if (!target.Start()) return;
    const uint32_t channels = info.alpha_bits > 0 ? 4 : 3;
    const JxlPixelFormat format = {channels, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    JxlDecoderSkipFrames(session.Decoder(), static_cast<size_t>(index));
    // Skipped past the last frame, the stream simply ends.
    if (session.Next() != JXL_DEC_NEED_IMAGE_OUT_BUFFER) jxlError(PGLangStr(msgInvalid, "Index"));
    size_t size = 0;
    const size_t rowBytes = size_t(width) * channels;
    if (JxlDecoderImageOutBufferSize(session.Decoder(), &format, &size) != JXL_DEC_SUCCESS ||
        size != rowBytes * size_t(height))
        jxlError(PGLangStr(msgNotSupportedSubformat));
    std::vector<uint8_t> pixels(size);
    if (JxlDecoderSetImageOutBuffer(session.Decoder(), &format, pixels.data(), size) !=
        JXL_DEC_SUCCESS)
        jxlError(PGLangStr(msgFailed, "JxlDecoderSetImageOutBuffer"));
    session.Expect(JXL_DEC_FULL_IMAGE);
    target.Take({pixels.data(), static_cast<int64_t>(rowBytes), int(channels), false});
}

const char* colorsOf(int bits) {
    return bits <= 24 ? "16.7M" : "16.7M?";
}

} // namespace

bool TJXLFileFormatReader::IsFormat(const TPGHeader& Header) const {
    static constexpr uint8_t container[12] = {0,   0,   0,    0x0C, 'J',  'X',
                                              'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    return (Header[0] == 0xFF && Header[1] == 0x0A) ||
           std::equal(std::begin(container), std::end(container), Header.begin());
}

void TJXLFileFormatReader::ReadImage(TStream& Stream, TPixelGraphic& Image, int Index) const {
    Image.SetGamma(Image.EffectiveDisplayGamma());
    decode(Stream, Image, Index);
}

// Still pictures are told by their header; an animation's frames are counted, which reads the
// file through but decodes none of them.
void TJXLFileFormatReader::GetInfo(TStream& Stream, int Index, TPGImageInfo& Info) const {
    Info = {};
    JxlSession session(Stream, JXL_DEC_BASIC_INFO | JXL_DEC_FRAME);
    const JxlBasicInfo info = basicInfo(session);
    const int count = info.have_animation ? frameCount(session) : 1;
    if (Index < 0 || Index >= count) jxlError(PGLangStr(msgInvalidValue, "Index"));
    const int channels = static_cast<int>(info.num_color_channels) + (info.alpha_bits > 0 ? 1 : 0);
    Info.ImageCount = count;
    Info.Width = uprightWidth(info);
    Info.Height = uprightHeight(info);
    Info.BitCount = static_cast<int>(info.bits_per_sample) * channels;
    Info.Colors = info.num_color_channels == 1 ? "256" : colorsOf(Info.BitCount);
    Info.SubFormat = info.num_color_channels == 1 ? "GrayScale" : "RGB";
    if (info.alpha_bits > 0) Info.SubFormat += ", alpha";
    if (info.have_animation) Info.SubFormat += ", animation";
}

void RegisterJXLFormat(TPGRegistry& registry) {
    registry.AddReader(std::make_unique<TJXLFileFormatReader>());
}
