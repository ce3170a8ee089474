#include "jpeg_format.h"

#include "exif.h"
#include "orientation.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <span>
#include <string_view>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// The library reports errors by calling back; they leave its frames by longjmp and become
// exceptions only here, so no C++ object is ever skipped by the jump. Library memory belongs to
// the library object and goes with jpeg_destroy, also after a jump.

const std::string prefix = "JPG: ";
// The library decodes a block at a time only while this much is left in the buffer; with
// small reads it falls back to its slow path at every refill.
constexpr size_t bufferSize = 65536;

std::atomic<int> qualitySetting{80};
std::atomic<bool> progressiveSetting{false};

[[noreturn]] void jpgError(const std::string& detail) {
    throw EPGJPGFileFormatReaderWriter(prefix + detail);
}

// What the library's callbacks of one decoding or encoding reach through client_data.
struct JpgContext {
    JpgContext(TStream& stream, const TPixelGraphic* warnings)
        : Stream(stream), WarningTarget(warnings) {}
    JpgContext(const JpgContext&) = delete; // Buffer points into Storage
    JpgContext& operator=(const JpgContext&) = delete;
    jpeg_error_mgr Errors{};
    jpeg_source_mgr Source{};
    jpeg_destination_mgr Destination{};
    std::jmp_buf Jump{};
    char Message[JMSG_LENGTH_MAX] = {};
    std::exception_ptr Pending; // thrown by our own code inside a callback
    TStream& Stream;
    const TPixelGraphic* WarningTarget; // whose ReadWarningAction applies; none: warnings raise
    std::vector<JOCTET> Storage = std::vector<JOCTET>(bufferSize);
    JOCTET* Buffer = Storage.data();
};

template <class Info>
JpgContext& contextOf(Info* info) {
    return *static_cast<JpgContext*>(info->client_data);
}

// Runs our code inside a callback; an exception is kept for later and answers false.
template <class F>
bool captured(JpgContext& ctx, F&& f) noexcept {
    try {
        f();
        return true;
    } catch (...) {
        ctx.Pending = std::current_exception();
        return false;
    }
}

[[noreturn]] void errorExit(j_common_ptr c) {
    JpgContext& ctx = contextOf(c);
    (*c->err->format_message)(c, ctx.Message);
    std::longjmp(ctx.Jump, 1);
}

void reportWarning(const JpgContext& ctx, const char* text) {
    if (!ctx.WarningTarget) jpgError(text);
    PGReadWarning<EPGJPGFileFormatReaderWriter>(*ctx.WarningTarget, "JPG", prefix, text);
}

void emitMessage(j_common_ptr c, int level) {
    // Traces are dropped; of the corrupt-data warnings of a file only the first is reported.
    if (level >= 0 || c->err->num_warnings++ > 0) return;
    JpgContext& ctx = contextOf(c);
    char text[JMSG_LENGTH_MAX];
    (*c->err->format_message)(c, text);
    if (!captured(ctx, [&] { reportWarning(ctx, text); })) std::longjmp(ctx.Jump, 1);
}

template <class F>
bool guarded(JpgContext& ctx, F& step) {
    if (setjmp(ctx.Jump)) return false;
    step();
    return true;
}

// Library calls: their errors and the exceptions of our callbacks come out as exceptions.
template <class F>
void libraryCall(JpgContext& ctx, F&& step) {
    if (guarded(ctx, step)) return;
    if (ctx.Pending) std::rethrow_exception(ctx.Pending);
    jpgError(ctx.Message);
}

template <class Info>
void installErrors(JpgContext& ctx, Info& info) {
    info.err = jpeg_std_error(&ctx.Errors);
    ctx.Errors.error_exit = errorExit;
    ctx.Errors.emit_message = emitMessage;
    info.client_data = &ctx;
}

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr info) {
    JpgContext& ctx = contextOf(info);
    int64_t got = 0;
    if (!captured(ctx, [&] { got = ctx.Stream.Read(ctx.Buffer, bufferSize); }))
        std::longjmp(ctx.Jump, 1);
    if (got <= 0) {
        // A truncated file ends in a warning and an inserted end marker, so what is there shows.
        WARNMS(info, JWRN_JPEG_EOF);
        ctx.Buffer[0] = 0xFF;
        ctx.Buffer[1] = JPEG_EOI;
        got = 2;
    }
    info->src->next_input_byte = ctx.Buffer;
    info->src->bytes_in_buffer = static_cast<size_t>(got);
    return TRUE;
}

void skipInputData(j_decompress_ptr info, long count) {
    jpeg_source_mgr& src = *info->src;
    while (count > static_cast<long>(src.bytes_in_buffer)) {
        count -= static_cast<long>(src.bytes_in_buffer);
        fillInputBuffer(info);
    }
    if (count <= 0) return;
    src.next_input_byte += count;
    src.bytes_in_buffer -= static_cast<size_t>(count);
}

void writeBuffered(JpgContext& ctx, size_t count) {
    if (!captured(ctx, [&] { ctx.Stream.WriteBuffer(ctx.Buffer, static_cast<int64_t>(count)); }))
        std::longjmp(ctx.Jump, 1);
}

void initDestination(j_compress_ptr info) {
    JpgContext& ctx = contextOf(info);
    info->dest->next_output_byte = ctx.Buffer;
    info->dest->free_in_buffer = bufferSize;
}

boolean emptyOutputBuffer(j_compress_ptr info) {
    writeBuffered(contextOf(info), bufferSize);
    initDestination(info);
    return TRUE;
}

void termDestination(j_compress_ptr info) {
    writeBuffered(contextOf(info), bufferSize - info->dest->free_in_buffer);
}

// jpeg_destroy is safe on a zeroed structure, so the holder frees whatever was created.
struct DecompressHandle {
    jpeg_decompress_struct Info{};
    DecompressHandle() = default;
    DecompressHandle(const DecompressHandle&) = delete;
    DecompressHandle& operator=(const DecompressHandle&) = delete;
    ~DecompressHandle() { jpeg_destroy_decompress(&Info); }
};

struct CompressHandle {
    jpeg_compress_struct Info{};
    CompressHandle() = default;
    CompressHandle(const CompressHandle&) = delete;
    CompressHandle& operator=(const CompressHandle&) = delete;
    ~CompressHandle() { jpeg_destroy_compress(&Info); }
};

// A decompressor reading the stream through its buffer, its header read. Markers of
// APP1 and APP2 are kept for the Exif orientation and for a save to hand on.
class Decompressor {
public:
    // Tables, where given, is an abbreviated stream of the tables the image stream leaves out.
    Decompressor(TStream& stream, const TPixelGraphic* warnings,
                 std::span<const uint8_t> tables = {})
        : FContext(stream, warnings) {
        jpeg_decompress_struct& info = FHandle.Info;
        installErrors(FContext, info);
        Call([&] {
            jpeg_create_decompress(&info);
            jpeg_source_mgr& src = FContext.Source;
            src.init_source = initSource;
            src.fill_input_buffer = fillInputBuffer;
            src.skip_input_data = skipInputData;
            src.resync_to_restart = jpeg_resync_to_restart;
            src.term_source = termSource;
            info.src = &src;
            jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
            jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
            if (!tables.empty()) {
                src.next_input_byte = tables.data();
                src.bytes_in_buffer = tables.size();
                jpeg_read_header(&info, FALSE);
            }
            jpeg_read_header(&info, TRUE);
        });
    }
    jpeg_decompress_struct& Info() { return FHandle.Info; }
    template <class F>
    void Call(F&& step) {
        libraryCall(FContext, step);
    }

private:
    JpgContext FContext;
    DecompressHandle FHandle;
};

class Compressor {
public:
    Compressor(TStream& stream, const TPixelGraphic& image) : FContext(stream, &image) {
        jpeg_compress_struct& info = FHandle.Info;
        installErrors(FContext, info);
        Call([&] {
            jpeg_create_compress(&info);
            jpeg_destination_mgr& dest = FContext.Destination;
            dest.init_destination = initDestination;
            dest.empty_output_buffer = emptyOutputBuffer;
            dest.term_destination = termDestination;
            info.dest = &dest;
        });
    }
    jpeg_compress_struct& Info() { return FHandle.Info; }
    template <class F>
    void Call(F&& step) {
        libraryCall(FContext, step);
    }

private:
    JpgContext FContext;
    CompressHandle FHandle;
};

constexpr std::string_view exifHeader{"Exif\0\0", 6};
constexpr std::string_view iccHeader{"ICC_PROFILE\0", 12};

bool isSegment(const jpeg_saved_marker_ptr m, int marker, std::string_view header) {
    return m->marker == marker && m->data_length >= header.size() &&
           std::memcmp(m->data, header.data(), header.size()) == 0;
}

jpeg_saved_marker_ptr exifMarker(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
        if (isSegment(m, JPEG_APP0 + 1, exifHeader)) return m;
    return nullptr;
}

int exifOrientation(const jpeg_decompress_struct& info) {
    const jpeg_saved_marker_ptr m = exifMarker(info);
    if (!m) return 1;
    return ExifOrientation({m->data + exifHeader.size(), m->data_length - exifHeader.size()});
}

// The first Exif block and every colour profile chunk, as stored; nothing when there are none.
std::shared_ptr<const TPGJPEGSegments> segmentsOf(const jpeg_decompress_struct& info) {
    auto segments = std::make_shared<TPGJPEGSegments>();
    if (const jpeg_saved_marker_ptr m = exifMarker(info))
        segments->Exif.assign(m->data, m->data + m->data_length);
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
        if (isSegment(m, JPEG_APP0 + 2, iccHeader))
            segments->ColorProfile.emplace_back(m->data, m->data + m->data_length);
    if (segments->Exif.empty() && segments->ColorProfile.empty()) return nullptr;
    return segments;
}

// The colour space a profile describes (bytes 16..19 of its header, in the first chunk) must be
// the one of the written components: a profile for colours does not describe greys.
bool profileFits(const TPGJPEGSegments& segments, bool grey) {
    if (segments.ColorProfile.empty()) return false;
    const std::vector<uint8_t>& first = segments.ColorProfile.front();
    const size_t at = iccHeader.size() + 2 + 16;
    if (first.size() < at + 4) return false;
    return std::memcmp(first.data() + at, grey ? "GRAY" : "RGB ", 4) == 0;
}

// The picture is written upright, so the Exif block says so.
void writeSegments(jpeg_compress_struct& info, const TPGJPEGSegments& segments, bool grey) {
    if (segments.Exif.size() > exifHeader.size()) {
        std::vector<uint8_t> exif = segments.Exif;
        SetExifUpright(std::span(exif).subspan(exifHeader.size()));
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    }
    if (!profileFits(segments, grey)) return;
    for (const std::vector<uint8_t>& chunk : segments.ColorProfile)
        jpeg_write_marker(&info, JPEG_APP0 + 2, chunk.data(), static_cast<unsigned>(chunk.size()));
}

// Stored rows gathered for orientations 5 to 8, which exchange the axes: a band this tall keeps
// the turn cache-friendly without a second copy of a whole photo.
constexpr int bandRows = 32;

// Where decoded rows go. Orientations 1 to 4 decode straight into the image rows (flipped and
// mirrored on the way); 5 to 8 decode into a band of stored rows that is turned into the image
// whenever it is full and at the end of each pass; rows not decoded yet hold the background and
// are left alone.
class RowSink {
public:
    RowSink(TPixelGraphic& image, int orientation, int width, int height, uint8_t format)
        : FImage(image), FOrientation(orientation), FWidth(width), FHeight(height),
          FFormat(format) {
        if (PGSwapsAxes(orientation)) {
            FBand.SetSizeAndFormat(width, std::min(height, bandRows), format);
            image.SetSizeAndFormat(height, width, format);
        } else {
            image.SetSizeAndFormat(width, height, format);
        }
    }
    uint8_t* Row(int y) {
        if (PGSwapsAxes(FOrientation)) return FBand.ScanLine(y - FBandStart);
        return FImage.ScanLine(PGFlipsRows(FOrientation) ? FHeight - 1 - y : y);
    }
    void RowDone(int y) {
        if (PGMirrorsRows(FOrientation)) PGMirrorRow(Row(y), FFormat, FWidth);
        FBandEnd = y + 1;
        if (PGSwapsAxes(FOrientation) && FBandEnd - FBandStart == FBand.Height()) turn();
    }
    void PassDone() {
        if (!PGSwapsAxes(FOrientation)) return;
        turn();
        FBandStart = FBandEnd = 0;
    }

private:
    void turn() {
        PGTurnStoredRows(FImage, FBand, FOrientation, FBandStart, FBandEnd - FBandStart);
        FBandStart = FBandEnd;
    }

    TPixelGraphic& FImage;
    TPixelGraphic FBand;
    int FOrientation, FWidth, FHeight;
    uint8_t FFormat;
    int FBandStart = 0, FBandEnd = 0; // stored rows in the band, the end excluded
};

void configure(jpeg_decompress_struct& info, const TJPGDecodeOptions& o) {
    const bool fast = o.Performance == jpgBestSpeed;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(o.ScaleDenom);
    info.dct_method = fast ? JDCT_IFAST : JDCT_ISLOW;
    info.do_block_smoothing = o.Smoothing;
    info.buffered_image = o.ProgressiveDisplay && jpeg_has_multiple_scans(&info);
    if (o.GrayScale && info.out_color_space == JCS_RGB) info.out_color_space = JCS_GRAYSCALE;
    info.quantize_colors = o.Reduce236;
    if (o.Reduce236) {
        info.desired_number_of_colors = 236;
        info.two_pass_quantize = !fast && !info.buffered_image;
        info.dither_mode = fast ? JDITHER_ORDERED : JDITHER_FS;
    } else {
        info.dither_mode = JDITHER_NONE;
        // Three-component rows arrive blue, green, red: the image's own order.
        if (info.out_color_space == JCS_RGB) info.out_color_space = JCS_EXT_BGR;
    }
}

void takeColormap(TPixelGraphic& image, const jpeg_decompress_struct& info) {
    const int count = info.actual_number_of_colors;
    const bool grey = info.out_color_components == 1;
    image.SetPaletteCount(count);
    for (int i = 0; i < count; ++i) {
        const uint8_t r = info.colormap[0][i];
        image.SetPaletteEntry(i, grey ? PGColor(r, r, r)
                                      : PGColor(r, info.colormap[1][i], info.colormap[2][i]));
    }
}

// One output pass; answers false when a progress handler asked to stop.
bool decodeRows(Decompressor& d, RowSink& sink, TPGProgressScope& progress) {
    jpeg_decompress_struct& info = d.Info();
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        JSAMPROW row = sink.Row(y);
        d.Call([&] { jpeg_read_scanlines(&info, &row, 1); });
        sink.RowDone(y);
        if (progress.Step(y + 1, static_cast<int>(info.output_height))) return false;
    }
    return true;
}

bool decodePass(Decompressor& d, RowSink& sink, TPixelGraphic& image, TPGProgressScope& progress) {
    if (d.Info().quantize_colors) takeColormap(image, d.Info());
    try {
        const bool complete = decodeRows(d, sink, progress);
        sink.PassDone();
        return complete;
    } catch (...) {
        sink.PassDone(); // the rows decoded so far stay visible
        throw;
    }
}

// Buffered-image decoding: every scan that arrives is shown before the next one is read.
bool decodeScans(Decompressor& d, RowSink& sink, TPixelGraphic& image, TPGProgressScope& progress) {
    jpeg_decompress_struct& info = d.Info();
    for (;;) {
        d.Call([&] { jpeg_start_output(&info, info.input_scan_number); });
        if (!decodePass(d, sink, image, progress)) return false;
        bool complete = false;
        d.Call([&] {
            jpeg_finish_output(&info);
            complete = jpeg_input_complete(&info);
        });
        image.Changed();
        if (complete) return true;
    }
}

void decode(TStream& stream, TPixelGraphic& image, const TJPGDecodeOptions& options) {
    Decompressor d(stream, &image);
    jpeg_decompress_struct& info = d.Info();
    image.SetJPEGSegments(segmentsOf(info));
    d.Call([&] {
        configure(info, options);
        jpeg_calc_output_dimensions(&info);
    });
    if (info.out_color_components != 1 && info.out_color_components != 3)
        jpgError(PGLangStr(msgNotSupportedSubformat));
    const bool eightBits = info.quantize_colors || info.out_color_components == 1;
    // The size is settled before decompression starts, so an image too large for memory is
    // refused before the library allocates its buffers.
    RowSink sink(image, exifOrientation(info), static_cast<int>(info.output_width),
                 static_cast<int>(info.output_height), eightBits ? pf8Bit : pf24Bit);
    if (eightBits && !info.quantize_colors) image.SetPaletteIdent(pGray256);
    d.Call([&] { jpeg_start_decompress(&info); });
    TPGProgressScope progress(image);
    const bool complete = info.buffered_image ? decodeScans(d, sink, image, progress)
                                              : decodePass(d, sink, image, progress);
    // An abort is no error: the library is told to stop and the decoded rows stay.
    if (complete)
        d.Call([&] { jpeg_finish_decompress(&info); });
    else
        d.Call([&] { jpeg_abort_decompress(&info); });
}

const char* colorSpaceName(J_COLOR_SPACE space) {
    switch (space) {
    case JCS_UNKNOWN:
        return "unknown";
    case JCS_GRAYSCALE:
        return "GrayScale";
    case JCS_RGB:
        return "RGB";
    case JCS_YCbCr:
        return "YCbCr";
    case JCS_CMYK:
        return "CMYK";
    case JCS_YCCK:
        return "YCbCrK";
    default:
        return "";
    }
}

const char* componentColors(int components) {
    switch (components) {
    case 1:
        return "256";
    case 2:
        return "64K";
    case 3:
        return "16.7M";
    case 4:
        return "4294.9M";
    default:
        return "?";
    }
}

} // namespace

namespace {

// The smallest of the decoder's scales that still covers the picture fitted into the hint box.
int scaleForHint(TStream& stream, const TPGCallOptions& options) {
    if (options.HintWidth <= 0 || options.HintHeight <= 0) return 1;
    const int64_t start = stream.Position();
    int w, h;
    {
        Decompressor d(stream, nullptr);
        const bool turned = PGSwapsAxes(exifOrientation(d.Info()));
        w = static_cast<int>(turned ? d.Info().image_height : d.Info().image_width);
        h = static_cast<int>(turned ? d.Info().image_width : d.Info().image_height);
    }
    stream.SetPosition(start);
    int fitW, fitH;
    PGFitToHint(options, w, h, fitW, fitH);
    int denom = 1;
    // The decoder rounds scaled sizes up.
    while (denom < 8 && (w + 2 * denom - 1) / (2 * denom) >= fitW &&
           (h + 2 * denom - 1) / (2 * denom) >= fitH)
        denom *= 2;
    return denom;
}

} // namespace

class TPGJPEGRowReader::TImpl {
public:
    TImpl(TStream& stream, std::span<const uint8_t> tables) : D(stream, nullptr, tables) {}
    Decompressor D;
};

TPGJPEGRowReader::TPGJPEGRowReader(TStream& stream, std::span<const uint8_t> tables, bool ycbcr)
    : FImpl(std::make_unique<TImpl>(stream, tables)) {
    jpeg_decompress_struct& info = FImpl->D.Info();
    // The container names the colours: YCbCr is turned into RGB, anything else stays as stored.
    info.jpeg_color_space = ycbcr ? JCS_YCbCr : JCS_UNKNOWN;
    info.out_color_space = ycbcr ? JCS_RGB : JCS_UNKNOWN;
    info.dct_method = JDCT_ISLOW;
}

TPGJPEGRowReader::~TPGJPEGRowReader() = default;

int TPGJPEGRowReader::Width() const {
    return static_cast<int>(FImpl->D.Info().image_width);
}

int TPGJPEGRowReader::Height() const {
    return static_cast<int>(FImpl->D.Info().image_height);
}

int TPGJPEGRowReader::Components() const {
    return FImpl->D.Info().num_components;
}

void TPGJPEGRowReader::Start() {
    jpeg_decompress_struct& info = FImpl->D.Info();
    FImpl->D.Call([&] { jpeg_start_decompress(&info); });
}

void TPGJPEGRowReader::ReadRow(uint8_t* row) {
    jpeg_decompress_struct& info = FImpl->D.Info();
    if (info.output_scanline >= info.output_height) jpgError(PGLangStr(msgUnexpectedEOF));
    FImpl->D.Call([&] { jpeg_read_scanlines(&info, &row, 1); });
}

int JPEGQuality() {
    return qualitySetting.load();
}

void SetJPEGQuality(int value) {
    if (value < 1 || value > 100) jpgError(PGLangStr(msgInvalidValue, "JPEGQuality"));
    qualitySetting.store(value);
}

bool JPEGProgressive() {
    return progressiveSetting.load();
}
void SetJPEGProgressive(bool value) {
    progressiveSetting.store(value);
}

void LoadJPEGScaled(TStream& Stream, TPixelGraphic& Image, const TJPGDecodeOptions& Options) {
    const int s = Options.ScaleDenom;
    if (s != 1 && s != 2 && s != 4 && s != 8) jpgError(PGLangStr(msgInvalidValue, "ScaleDenom"));
    Image.SetGamma(Image.EffectiveDisplayGamma());
    decode(Stream, Image, Options);
    Image.ClassifyPalette();
    Image.Changed();
}

bool TJPGFileFormatReader::IsFormat(const TPGHeader& Header) const {
    return Header[0] == 0xFF && Header[1] == 0xD8;
}

void TJPGFileFormatReader::ReadImage(TStream& Stream, TPixelGraphic& Image, int Index) const {
    if (Index != 0) jpgError(PGLangStr(msgInvalid, "Index"));
    Image.SetGamma(Image.EffectiveDisplayGamma());
    TJPGDecodeOptions options;
    options.Performance = Image.FastLoad() ? jpgBestSpeed : jpgBestQuality;
    options.ScaleDenom = scaleForHint(Stream, Image.CallOptions());
    decode(Stream, Image, options);
}

void TJPGFileFormatReader::GetInfo(TStream& Stream, int Index, TPGImageInfo& Info) const {
    if (Index != 0) jpgError(PGLangStr(msgInvalidValue, "Index"));
    Info = {};
    Decompressor d(Stream, nullptr);
    const jpeg_decompress_struct& h = d.Info();
    const bool turned = PGSwapsAxes(exifOrientation(h));
    Info.ImageCount = 1;
    Info.Width = static_cast<int>(turned ? h.image_height : h.image_width);
    Info.Height = static_cast<int>(turned ? h.image_width : h.image_height);
    Info.BitCount = 8 * h.num_components;
    Info.Colors = componentColors(h.num_components);
    Info.SubFormat = colorSpaceName(h.jpeg_color_space);
    if (h.progressive_mode) Info.SubFormat += ", Progressive";
    if (h.saw_Adobe_marker) Info.SubFormat = "Adope, " + Info.SubFormat;
    if (h.saw_JFIF_marker) Info.SubFormat = "JFIF, " + Info.SubFormat;
}

void TJPGFileFormatWriter::WriteImage(TStream& Stream, TPixelGraphic& Image) const {
    Image.ClassifyPalette();
    const bool grey = Image.PixelFormat() == pf8Bit && Image.PaletteIdent() == pGray256;
    if (!grey && Image.PixelFormat() != pf24Bit) jpgError(PGLangStr(msgInvalidValue, "BitCount"));
    const int quality = Image.CallOptions().JPEGQuality.value_or(JPEGQuality());
    if (quality < 1 || quality > 100) jpgError(PGLangStr(msgInvalidValue, "JPEGQuality"));
    const bool progressive = Image.CallOptions().JPEGProgressive.value_or(JPEGProgressive());
    Compressor c(Stream, Image);
    jpeg_compress_struct& info = c.Info();
    c.Call([&] {
        info.image_width = static_cast<JDIMENSION>(Image.Width());
        info.image_height = static_cast<JDIMENSION>(Image.Height());
        info.input_components = grey ? 1 : 3;
        info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
        jpeg_set_defaults(&info);
        if (progressive) jpeg_simple_progression(&info);
        jpeg_set_quality(&info, quality, TRUE);
        info.dct_method = JDCT_FLOAT;
        jpeg_start_compress(&info, TRUE);
        if (const auto& segments = Image.JPEGSegments()) writeSegments(info, *segments, grey);
    });
    TPGProgressScope progress(Image);
    for (int y = 0; y < Image.Height(); ++y) {
        JSAMPROW row = Image.ScanLine(y);
        c.Call([&] { jpeg_write_scanlines(&info, &row, 1); });
        progress.Step(y, Image.Height()); // a save runs to the end
    }
    c.Call([&] { jpeg_finish_compress(&info); });
}

void RegisterJPEGFormats(TPGRegistry& registry) {
    registry.AddReader(std::make_unique<TJPGFileFormatReader>());
    registry.AddReader(std::make_unique<TJPEGFileFormatReader>());
    registry.AddReader(std::make_unique<TJIFFileFormatReader>());
    registry.AddWriter(std::make_unique<TJPGFileFormatWriter>());
    registry.AddWriter(std::make_unique<TJPEGFileFormatWriter>());
    registry.AddWriter(std::make_unique<TJIFFileFormatWriter>());
}
