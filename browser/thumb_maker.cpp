/*
 * Builds one file's thumbnail by trying sources in order: the caller's own cache file, a shared
 * thumbnail from the shared folder, then a decode of the picture itself. Decodes go through a
 * pixel budget shared by parallel jobs. JPEGs may use their Exif preview or a reduced-scale
 * decode. The result is fitted into the box, written to the cache folder and, when asked, to the
 * shared folder. A file that cannot be opened or decoded gets the error or not-supported picture
 * instead. The stop callback is checked between steps and during decoding, so a cancelled job
 * returns early.
 */
#include "thumb_maker.h"

#include "exif.h"
#include "exif_preview.h"
#include "format_registry.h"
#include "jpeg_format.h"
#include "orientation.h"
#include "pg_display_copy.h"
#include "pg_qt_view.h"
#include "pg_stream.h"
#include "pixel_budget.h"
#include "safe_file.h"
#include "thumb_dimensions.h"
#include "thumb_files.h"
#include "thumb_geometry.h"
#include "thumb_shared.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace {

std::string extensionOf(const QString& path) {
    return QFileInfo(path).suffix().toStdString();
}

// Prefers the header's size and uses the decoded size only when the header gives none. Example: a
// header of 4000x3000 with a decoded 750x1000 picture gives 3000x4000; a square on either side
// never swaps.
QSize sizeOf(const TPGImageInfo& info, const TPixelGraphic& image) {
    if (info.Width <= 0 || info.Height <= 0) return {image.Width(), image.Height()};
    // A JPEG turned upright by its orientation has the header's sides swapped.
    const bool turned = info.Width != info.Height && image.Width() != image.Height() &&
                        (info.Width > info.Height) != (image.Width() > image.Height());
    return turned ? QSize(info.Height, info.Width) : QSize(info.Width, info.Height);
}

// Matched on the end of the message text, so a truncated JPEG can keep the rows it decoded.
bool isPrematureEnd(const std::exception& error) {
    return std::string_view(error.what()).ends_with("Premature end of JPEG file");
}

// Exif orientations 5 to 8 turn the picture a quarter, so its width and height trade places.
QSize upright(QSize stored, int orientation) {
    return orientation >= 5 ? stored.transposed() : stored;
}

// The JPEG's Exif preview, upright, when it can stand for the picture in the box: the block states
// the frame's size, the preview has the picture's aspect within a pixel and covers the box. The
// header's size is upright already.
std::unique_ptr<TPixelGraphic> exifPreview(TStream& stream, const TPGImageInfo& info, QSize box) {
    const std::vector<uint8_t> block = ReadJPEGExifBlock(stream);
    const std::optional<TExifPreview> found = FindExifPreview(block);
    if (!found) return nullptr;
    const int orientation = ExifOrientation(block);
    const QSize picture(info.Width, info.Height);
    // The preview block's stated size, turned upright, must equal the header's size, or the
    // preview may show another crop.
    if (upright({found->PixelWidth, found->PixelHeight}, orientation) != picture) return nullptr;
    const auto from = block.begin() + static_cast<std::ptrdiff_t>(found->Offset);
    TMemoryStream jpeg({from, from + static_cast<std::ptrdiff_t>(found->Length)});
    const TPGImageInfo small = HeaderInfo(jpeg, "jpg");
    const QSize have = upright({small.Width, small.Height}, orientation);
    const QSize need = FitIntoBox(picture, box);
    // Compares aspect ratios without division. Example: picture 4000x3000 and preview 160x121 give
    // 121*4000 - 3000*160 = 4000, which is within the tolerance of 4000 (one pixel of height), so
    // it is accepted.
    const int64_t crossed =
        int64_t{have.height()} * picture.width() - int64_t{picture.height()} * have.width();
    // A preview smaller than the fitted size would have to be enlarged, so it is refused.
    if (have.width() < need.width() || have.height() < need.height() ||
        std::abs(crossed) > picture.width())
        return nullptr;
    auto image = std::make_unique<TPixelGraphic>();
    try {
        // HeaderInfo has read from this stream, so the decode starts again from its first byte.
        jpeg.SetPosition(0);
        TJPGDecodeOptions options;
        options.Performance = jpgBestSpeed;
        LoadJPEGScaled(jpeg, *image, options);
    } catch (const std::exception&) {
        return nullptr;
    }
    PGOrientImage(*image, orientation);
    return image;
}

// The picture of a file, reduced on the way where the format allows; nullptr on failure.
std::unique_ptr<TPixelGraphic> decode(const QString& path, TStream& stream,
                                      const TPGImageInfo& info, QSize box, const TThumbStop& stop) {
    // Only JPEGs decode at a reduced scale; every other format counts as full size.
    const int scale = IsJpegName(path) ? JpegScaleFor({info.Width, info.Height}, box) : 1;
    // Decodes side by side share a budget: the declared picture, a JPEG at the scale it decodes to.
    const int64_t bytes = std::max<int64_t>(int64_t{info.Width} * info.Height * 4, 0);
    const TPGPixelLease lease = TPGPixelBudget::Shared().Acquire(bytes / (scale * scale), stop);
    // Without a lease there is no decode and no thumbnail.
    if (!lease) return nullptr;
    auto image = std::make_unique<TPixelGraphic>();
    // The handler captures stop by reference, so it is valid only while this call runs.
    image->OnProgress = [&](TPixelGraphic&, int, int, bool& abort) {
        if (stop()) abort = true;
    };
    try {
        if (IsJpegName(path)) {
            // A usable Exif preview replaces the full decode, and the lease is released on return.
            if (auto preview = exifPreview(stream, info, box)) return preview;
            image->SetReadWarningAction(pgwaIgnore); // a truncated file shows what is there
            TJPGDecodeOptions options;
            options.Performance = jpgBestSpeed;
            options.ScaleDenom = scale;
            LoadJPEGScaled(stream, *image, options);
        } else {
            TPGCallOptions options;
            options.WarningAction = pgwaRaise;
            options.HintWidth = box.width();
            options.HintHeight = box.height();
            image->SetCallOptions(options);
            image->SetFastLoad(true);
            PGLoadImage(PGRegistry(), *image, stream, extensionOf(path), 0);
        }
    } catch (const std::exception& error) {
        // Only a premature end that still left pixels keeps its image; every other failure gives
        // nullptr.
        if (!isPrematureEnd(error) || image->Empty()) return nullptr;
    }
    // Stop is checked once more, so a job cancelled during decoding discards its picture.
    if (image->Empty() || image->Width() <= 0 || image->Height() <= 0 || stop()) return nullptr;
    return image;
}

QImage fitted(const TPixelGraphic& source, QSize original, QSize box, bool colours256 = false) {
    const QSize size = FitIntoBox(original, box);
    TPixelGraphic thumb;
    thumb.SetSizeAndFormat(size.width(), size.height(), pf24Bit);
    // The copy into the 24-bit target of the fitted size is what reduces the picture.
    thumb.CopyFrom(source);
    if (!colours256) return PictureToRGB32(thumb);
    TPGDisplaySettings eightBit;
    eightBit.Palette8BitSys24BitGraphic = pOptimized252Sys16;
    const TPGDisplayCopy reduced =
        PGMakeDisplayCopy(thumb, eightBit, 8, thumb.Width(), thumb.Height(), {});
    // If the 8-bit copy produced no picture, the unreduced thumbnail is used.
    return PictureToRGB32(reduced.Picture ? *reduced.Picture : thumb);
}

QImage pictureFile(const QString& file, QSize box, const TThumbStop& stop) {
    // An empty name means no picture is configured, and a null image is returned.
    if (file.isEmpty()) return {};
    std::optional<TOpenedFile> opened = OpenRegularFile(file);
    if (!opened) return {};
    const TPGImageInfo info = HeaderInfo(*opened->Stream, extensionOf(file));
    std::unique_ptr<TPixelGraphic> image = decode(file, *opened->Stream, info, box, stop);
    return image ? fitted(*image, sizeOf(info, *image), box) : QImage();
}

// Our own cache file, as it was written: no fitting, no reduction.
QImage cachedFile(const QString& file) {
    std::optional<TOpenedFile> opened = OpenRegularFile(file);
    if (!opened) return {};
    try {
        TPixelGraphic image;
        // No extension is passed, so the cache file is read without a format hint.
        PGLoadImage(PGRegistry(), image, *opened->Stream, {}, 0);
        if (image.Empty()) return {};
        return PictureToRGB32(image);
    } catch (...) {
        return {};
    }
}

bool writeCacheFile(const QString& file, bool jpeg, const QImage& thumb) {
    TPixelGraphic image;
    image.SetSizeAndFormat(thumb.width(), thumb.height(), pf24Bit);
    // Rows are read as QRgb, so the image must be 32 bits per pixel, as PictureToRGB32 gives.
    for (int y = 0; y < thumb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(thumb.constScanLine(y));
        for (int x = 0; x < thumb.width(); ++x) image.SetPixelColor(x, y, PGFromQRgb(row[x]));
    }
    TPGCallOptions options;
    options.JPEGQuality = 90; // the writer's own quality belongs to the user's saves
    image.SetCallOptions(options);
    try {
        TMemoryStream stream;
        image.SaveToStreamAs(stream, jpeg ? "jpg" : "bmp");
        const std::vector<uint8_t>& bytes = stream.Data();
        // Written atomically, so readers never see a half-written cache file.
        WriteFileAtomically(file, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<qsizetype>(bytes.size())));
        return true;
    } catch (...) {
        return false; // a failed write leaves no cache entry
    }
}

TThumbResult fallback(TThumbResult result, const TThumbRequest& request, TThumbKind kind,
                      const TThumbStop& stop) {
    const QString& file =
        kind == TThumbKind::Error ? request.ErrorThumb : request.NonSupportedFormatThumb;
    result.Thumb = pictureFile(file, request.Box, stop);
    result.Kind = kind;
    // A missing not-supported picture falls back once to the error picture. An error picture that
    // cannot be loaded leaves the result null with kind Error.
    if (result.Thumb.isNull() && kind == TThumbKind::NotSupported)
        return fallback(std::move(result), request, TThumbKind::Error, stop);
    return result;
}

} // namespace

QImage PictureToRGB32(const TPixelGraphic& image) {
    // The rows are flipped vertically before conversion to RGB32.
    return TPGQtView(image).Mirrored(false, true).Rows().convertToFormat(QImage::Format_RGB32);
}

bool IsJpegName(const QString& path) {
    // Compared case-insensitively, so "PHOTO.JPEG" counts.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpe") ||
           suffix == QLatin1String("jpeg");
}

namespace {
void storeInCache(const TThumbRequest& request, TThumbResult& result, const TThumbStop& stop) {
    if (request.CacheFolder.isEmpty() || stop()) return;
    TThumbNameParts naming = request.Naming;
    // The source's modification time goes into the name, so a changed file gets a new cache name.
    naming.MTime = result.MTime;
    const QString name = ThumbCacheName(request.Path, naming);
    if (writeCacheFile(QDir(request.CacheFolder).filePath(name), naming.Jpeg, result.Thumb))
        result.WrittenName = name;
}

bool writesShared(const TThumbRequest& request) {
    // Files inside the shared root or our cache folder never get a shared thumbnail of their own.
    return request.WriteShared && !request.SharedRoot.isEmpty() &&
           !InsideFolder(request.Path, request.SharedRoot) &&
           !InsideFolder(request.Path, request.CacheFolder);
}

} // namespace

TThumbResult MakeThumbnail(const TThumbRequest& request, const TThumbStop& stop) {
    TThumbResult result;
    result.Path = request.Path;
    std::optional<TOpenedFile> source = OpenRegularFile(request.Path);
    // A file that cannot be opened gets the error picture and no dimensions.
    if (!source) return fallback(std::move(result), request, TThumbKind::Error, stop);
    result.MTime = source->Stamp.MTime;
    const TPGImageInfo info = HeaderInfo(*source->Stream, extensionOf(request.Path));
    // Dimensions are filled before the cache lookup, so cached results carry them too.
    result.Dimensions = DimensionText(info);
    if (!request.CachedFile.isEmpty()) {
        result.Thumb = cachedFile(request.CachedFile);
        // An unreadable cache file falls through to the other sources.
        if (!result.Thumb.isNull()) return result;
    }
    if (!request.Supported)
        return fallback(std::move(result), request, TThumbKind::NotSupported, stop);
    // A shared thumbnail found here is also written to our own cache.
    if (!request.SharedRoot.isEmpty()) {
        if (std::optional<QImage> shared =
                ReadSharedThumb(request.SharedRoot, request.Path, source->Stamp, request.Box)) {
            result.Thumb = *shared;
            storeInCache(request, result, stop);
            return result;
        }
    }
    // A shared thumbnail to write needs the picture at its class's size, not only the box's.
    const bool shared = writesShared(request);
    const int classSide = SharedThumbClassFor(request.Box).Size;
    // Example: when the shared class's side is larger than the box, decoding at that side gives
    // WriteSharedThumb enough pixels.
    const QSize decodeBox = shared ? QSize(classSide, classSide) : request.Box;
    std::unique_ptr<TPixelGraphic> image =
        decode(request.Path, *source->Stream, info, decodeBox, stop);
    // A cancelled job returns without a thumbnail and without a fallback picture.
    if (stop()) return result;
    if (!image) return fallback(std::move(result), request, TThumbKind::Error, stop);
    result.Thumb = fitted(*image, sizeOf(info, *image), request.Box, request.Colours256);
    storeInCache(request, result, stop);
    if (shared && !stop())
        WriteSharedThumb(request.SharedRoot, request.Path, source->Stamp, request.Box,
                         PictureToRGB32(*image));
    return result;
}
