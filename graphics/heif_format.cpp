#include "heif_format.h"

#include "whole_decode.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <libheif/heif.h>

namespace {

// The brands of the ISO box 'ftyp' that open every HEIF file.
constexpr std::array<std::string_view, 8> hevcBrands = {"heic", "heix", "hevc", "hevx",
                                                        "heim", "heis", "mif1", "msf1"};
constexpr std::array<std::string_view, 2> av1Brands = {"avif", "avis"};

template <size_t N>
bool oneOf(std::string_view brand, const std::array<std::string_view, N>& brands) {
    return std::find(brands.begin(), brands.end(), brand) != brands.end();
}

// The major brand of a header whose first box is 'ftyp'; empty otherwise.
std::string_view majorBrand(const TPGHeader& h) {
    const uint32_t size = uint32_t(h[0]) << 24 | uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3];
    if (size < 16 || std::memcmp(h.data() + 4, "ftyp", 4) != 0) return {};
    return {reinterpret_cast<const char*>(h.data() + 8), 4};
}

// The codec by the brands of the stream's 'ftyp' box: AV1 where the major brand is one of its
// own, or a generic one with an AV1 brand among the compatible ones.
THEIFCodec codecOf(TStream& stream) {
    uint8_t box[256] = {};
    const int64_t start = stream.Position();
    const int64_t got = stream.Read(box, sizeof box);
    stream.SetPosition(start);
    const uint32_t size =
        uint32_t(box[0]) << 24 | uint32_t(box[1]) << 16 | uint32_t(box[2]) << 8 | box[3];
    const int64_t end = std::min<int64_t>({got, size, int64_t(sizeof box)});
    const std::string_view major(reinterpret_cast<const char*>(box + 8), 4);
    if (oneOf(major, av1Brands)) return THEIFCodec::AV1;
    if (major != "mif1" && major != "msf1") return THEIFCodec::HEVC;
    for (int64_t at = 16; at + 4 <= end; at += 4)
        if (oneOf(std::string_view(reinterpret_cast<const char*>(box + at), 4), av1Brands))
            return THEIFCodec::AV1;
    return THEIFCodec::HEVC;
}

const char* codecName(THEIFCodec codec) {
    return codec == THEIFCodec::AV1 ? "AV1" : "HEVC";
}

// The library reads through these callbacks. It asserts that a read within the size it was
// told succeeds, so a failing stream hands it zeros: its exception is kept and raised again once
// the library has returned.
struct StreamSource {
    TStream& Stream;
    int64_t Base;
    int64_t Size;
    std::exception_ptr Pending;
};

template <class F>
int guardedCall(void* user, F&& f) noexcept {
    auto& s = *static_cast<StreamSource*>(user);
    try {
        return f(s);
    } catch (...) {
        s.Pending = std::current_exception();
        return 1;
    }
}

int64_t sourcePosition(void* user) {
    int64_t position = 0;
    guardedCall(user, [&](StreamSource& s) {
        position = s.Stream.Position() - s.Base;
        return 0;
    });
    return position;
}

int sourceRead(void* data, size_t size, void* user) {
    if (size == 0) return 0; // the library asks for nothing with no buffer at times
    std::memset(data, 0, size);
    guardedCall(user, [&](StreamSource& s) {
        if (!s.Stream.TryReadBuffer(data, static_cast<int64_t>(size)))
            throw EStreamError(PGLangStr(msgUnexpectedEOF));
        return 0;
    });
    return 0;
}

int sourceSeek(int64_t position, void* user) {
    return guardedCall(user, [&](StreamSource& s) {
        if (position < 0 || position > s.Size) return 1;
        s.Stream.SetPosition(s.Base + position);
        return 0;
    });
}

heif_reader_grow_status sourceWait(int64_t target, void* user) {
    const auto& s = *static_cast<StreamSource*>(user);
    return target <= s.Size ? heif_reader_grow_status_size_reached
                            : heif_reader_grow_status_size_beyond_eof;
}

constexpr heif_reader streamReader = {1, sourcePosition, sourceRead, sourceSeek, sourceWait};

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageRelease {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
using Handle = std::unique_ptr<heif_image_handle, HandleRelease>;

// One file read by the library: its top-level images, the primary one first.
class HeifFile {
public:
    HeifFile(TStream& stream, int64_t pixelLimit)
        : FCodec(codecOf(stream)), FSource{stream, stream.Position(), 0, nullptr},
          FContext(heif_context_alloc()) {
        FSource.Size = stream.Size() - FSource.Base;
        if (!FContext) fail(PGLangStr(msgFailed, "heif_context_alloc"));
        // A side beyond the caller's pixel limit cannot fit it; tiles are decoded on this thread.
        if (pixelLimit > 0)
            heif_context_set_maximum_image_size_limit(
                FContext.get(), static_cast<int>(std::min<int64_t>(pixelLimit, 1 << 30)));
        heif_context_set_max_decoding_threads(FContext.get(), 0);
        check(heif_context_read_from_reader(FContext.get(), &streamReader, &FSource, nullptr));
        listImages();
    }

    THEIFCodec Codec() const { return FCodec; }
    int Count() const { return static_cast<int>(FIds.size()); }

    Handle Image(int index) {
        if (index < 0 || index >= Count()) fail(PGLangStr(msgInvalid, "Index"));
        heif_image_handle* h = nullptr;
        check(heif_context_get_image_handle(FContext.get(), FIds[size_t(index)], &h));
        return Handle(h);
    }

    void check(const heif_error& e) {
        if (FSource.Pending) std::rethrow_exception(std::exchange(FSource.Pending, nullptr));
        if (e.code == heif_error_Ok) return;
        if (truncated()) fail(PGLangStr(msgUnexpectedEOF));
        if (e.code == heif_error_Unsupported_feature &&
            e.subcode == heif_suberror_Unsupported_codec)
            throw EPGHEIFFileFormatReader(HEIFMissingDecoderMessage(FCodec));
        if (e.subcode == heif_suberror_End_of_data) fail(PGLangStr(msgUnexpectedEOF));
        if (e.subcode == heif_suberror_Security_limit_exceeded)
            fail(PGLangStr(msgInvalidSize, "canvas"));
        fail(e.message ? e.message : PGLangStr(msgUnknownSubformat));
    }

    // A grid or an overlay is composed on a canvas of the size its own data gives, and a tile
    // decodes to the size its bitstream gives, neither being the size checked against the limits.
    // Neither may exceed the picture they make by more than one coding block (at most 128
    // pixels), the padding an encoder adds to a picture smaller than its block.
    void LimitCanvasTo(const Handle& picture) {
        constexpr int largestBlock = 128;
        const int side = std::max(heif_image_handle_get_ispe_width(picture.get()),
                                  heif_image_handle_get_ispe_height(picture.get()));
        heif_context_set_maximum_image_size_limit(FContext.get(),
                                                  std::min(side, 1 << 30) + largestBlock + 1);
    }

    [[noreturn]] void fail(const std::string& detail) const {
        throw EPGHEIFFileFormatReader(HEIFMessagePrefix(FCodec) + detail);
    }

private:
    // Whether the top-level boxes declare more bytes than the stream has: the library then
    // reports whichever box it missed, where the file simply ends early.
    bool truncated() const {
        TStream& stream = FSource.Stream;
        const int64_t start = stream.Position();
        int64_t at = 0;
        uint8_t header[16];
        while (at + 8 <= FSource.Size) {
            stream.SetPosition(FSource.Base + at);
            if (!stream.TryReadBuffer(header, 8)) break;
            uint64_t size = uint64_t(header[0]) << 24 | uint64_t(header[1]) << 16 |
                            uint64_t(header[2]) << 8 | header[3];
            if (size == 0) break; // up to the end of the file
            if (size == 1 && stream.TryReadBuffer(header + 8, 8)) {
                size = 0;
                for (int i = 8; i < 16; ++i) size = size << 8 | header[i];
            }
            if (size < 8 || size > uint64_t(FSource.Size - at)) {
                stream.SetPosition(start);
                return size >= 8;
            }
            at += static_cast<int64_t>(size);
        }
        stream.SetPosition(start);
        return at > FSource.Size || (at < FSource.Size && at + 8 > FSource.Size);
    }

    void listImages() {
        heif_item_id primary = 0;
        check(heif_context_get_primary_image_ID(FContext.get(), &primary));
        const int count = heif_context_get_number_of_top_level_images(FContext.get());
        std::vector<heif_item_id> ids(static_cast<size_t>(std::max(count, 0)));
        heif_context_get_list_of_top_level_image_IDs(FContext.get(), ids.data(), count);
        FIds.push_back(primary);
        for (heif_item_id id : ids)
            if (id != primary) FIds.push_back(id);
    }

    THEIFCodec FCodec;
    StreamSource FSource;
    std::unique_ptr<heif_context, ContextFree> FContext;
    std::vector<heif_item_id> FIds;
};

int widthOf(const Handle& h) {
    return heif_image_handle_get_width(h.get());
}
int heightOf(const Handle& h) {
    return heif_image_handle_get_height(h.get());
}

// The smallest thumbnail that still covers the picture fitted into the hint box, of the
// picture's shape (within a pixel); none without a hint or when none is large enough.
Handle thumbnailForHint(HeifFile& file, const Handle& image, const TPGCallOptions& options) {
    if (options.HintWidth <= 0 || options.HintHeight <= 0) return nullptr;
    const int64_t w = widthOf(image), h = heightOf(image);
    int fitW = 0, fitH = 0;
    PGFitToHint(options, int(w), int(h), fitW, fitH);
    const int count = heif_image_handle_get_number_of_thumbnails(image.get());
    if (count <= 0 || (fitW == w && fitH == h)) return nullptr;
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    heif_image_handle_get_list_of_thumbnail_IDs(image.get(), ids.data(), count);
    Handle best;
    for (heif_item_id id : ids) {
        heif_image_handle* t = nullptr;
        file.check(heif_image_handle_get_thumbnail(image.get(), id, &t));
        Handle thumb(t);
        const int64_t tw = widthOf(thumb), th = heightOf(thumb);
        const bool covers = tw >= fitW && th >= fitH && tw < w && th < h;
        const bool sameShape = std::abs(tw * h - th * w) < std::max(w, h);
        if (covers && sameShape && (!best || tw * th < int64_t(widthOf(best)) * heightOf(best)))
            best = std::move(thumb);
    }
    return best;
}

void decodeInto(HeifFile& file, const Handle& picture, TPixelGraphic& image) {
    const int width = widthOf(picture), height = heightOf(picture);
    if (width <= 0 || height <= 0) file.fail(PGLangStr(msgZeroSize));
    TPGWholeDecode target(image, width, height);
    const heif_compression_format format =
        file.Codec() == THEIFCodec::AV1 ? heif_compression_AV1 : heif_compression_HEVC;
    if (!heif_have_decoder_for_format(format))
        throw EPGHEIFFileFormatReader(HEIFMissingDecoderMessage(file.Codec()));
    if (!target.Start()) return;
    const bool alpha = heif_image_handle_has_alpha_channel(picture.get()) != 0;
    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    options->convert_hdr_to_8bit = 1;
    file.LimitCanvasTo(picture);
    heif_image* decoded = nullptr;
    file.check(heif_decode_image(picture.get(), &decoded, heif_colorspace_RGB,
                                 alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                 options.get()));
    const std::unique_ptr<heif_image, ImageRelease> pixels(decoded);
    int stride = 0;
    const uint8_t* data = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    if (!data || heif_image_get_width(decoded, heif_channel_interleaved) != width ||
        heif_image_get_height(decoded, heif_channel_interleaved) != height ||
        heif_image_get_bits_per_pixel_range(decoded, heif_channel_interleaved) != 8)
        file.fail(PGLangStr(msgNotSupportedSubformat));
    target.Take({data, stride, alpha ? 4 : 3,
                 heif_image_handle_is_premultiplied_alpha(picture.get()) != 0});
}

bool hasHEVCBrand(const TPGHeader& header) {
    return oneOf(majorBrand(header), hevcBrands);
}

} // namespace

std::string HEIFMessagePrefix(THEIFCodec codec) {
    return codec == THEIFCodec::AV1 ? "AVIF: " : "HEIF: ";
}

std::string HEIFMissingDecoderMessage(THEIFCodec codec) {
    return HEIFMessagePrefix(codec) + "no " + codecName(codec) +
           " decoder is installed to read this file";
}

bool THEIFFileFormatReader::IsFormat(const TPGHeader& Header) const {
    return hasHEVCBrand(Header);
}

bool TAVIFFileFormatReader::IsFormat(const TPGHeader& Header) const {
    return oneOf(majorBrand(Header), av1Brands);
}

void THEIFFileFormatReader::ReadImage(TStream& Stream, TPixelGraphic& Image, int Index) const {
    Image.SetGamma(Image.EffectiveDisplayGamma());
    HeifFile file(Stream, Image.CallOptions().PixelLimit);
    const Handle picture = file.Image(Index);
    const Handle thumbnail = thumbnailForHint(file, picture, Image.CallOptions());
    decodeInto(file, thumbnail ? thumbnail : picture, Image);
}

void THEIFFileFormatReader::GetInfo(TStream& Stream, int Index, TPGImageInfo& Info) const {
    Info = {};
    HeifFile file(Stream, 0);
    const Handle picture = file.Image(Index);
    const bool alpha = heif_image_handle_has_alpha_channel(picture.get()) != 0;
    const int bits = std::max(8, heif_image_handle_get_luma_bits_per_pixel(picture.get()));
    Info.ImageCount = file.Count();
    Info.Width = widthOf(picture);
    Info.Height = heightOf(picture);
    Info.BitCount = bits * (alpha ? 4 : 3);
    Info.Colors = bits > 8 ? "16.7M?" : "16.7M";
    Info.SubFormat = codecName(file.Codec());
    if (bits > 8) Info.SubFormat += ", " + std::to_string(bits) + " bits";
    if (alpha) Info.SubFormat += ", alpha";
    const int thumbnails = heif_image_handle_get_number_of_thumbnails(picture.get());
    if (thumbnails > 0) Info.Options = "(thumbnail)";
}

void RegisterHEIFFormats(TPGRegistry& registry) {
    registry.AddReader(std::make_unique<THEIFFileFormatReader>());
    registry.AddReader(std::make_unique<THEIFExtensionReader>());
    registry.AddReader(std::make_unique<TAVIFFileFormatReader>());
}
