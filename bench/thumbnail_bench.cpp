// Thumbnails of 12-megapixel JPEG files in a 90 x 75 box, made as a grid job makes them, on the
// calling thread: the files per second one core gives. The inputs are a noisy 4000 x 3000
// photo-like picture, once as a plain JPEG and once as a camera writes it, with a 160 x 120 Exif
// preview; both are written once into GLIMMET_BENCH_DATA (or a temporary folder).
//   thumbnail_bench --make-inputs DIR        writes the two files
//   thumbnail_bench --write-thumb IN OUT     the thumbnail of IN as OUT (PPM), for PSNR

#include "exif_builder.h"
#include "jpeg_format.h"
#include "pg_stream.h"
#include "pixel_graphic.h"
#include "thumb_maker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const QSize Box(90, 75);

void paintNoisy(TPixelGraphic& image) {
    uint32_t seed = 12345;
    for (int y = 0; y < image.Height(); ++y) {
        uint8_t* row = image.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 27) - 16;
            row[3 * x] = static_cast<uint8_t>(std::clamp(x / 16 + noise, 0, 255));
            row[3 * x + 1] = static_cast<uint8_t>(std::clamp(y / 12 + noise, 0, 255));
            row[3 * x + 2] = static_cast<uint8_t>(std::clamp((x + y) / 28 + noise, 0, 255));
        }
    }
}

std::vector<uint8_t> jpegBytes(TPixelGraphic& image) {
    TMemoryStream out;
    image.SaveToStreamAs(out, "jpg");
    return out.Data();
}

void writeBytes(const QString& path, const std::vector<uint8_t>& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) !=
            qint64(bytes.size()))
        std::abort();
}

// camera-plain.jpg, and camera-exif.jpg with the preview a camera stores beside the picture.
void makeInputs(const QString& folder) {
    if (QFile::exists(folder + "/camera-exif.jpg")) return;
    QDir().mkpath(folder);
    TPixelGraphic image;
    image.SetSizeAndFormat(4000, 3000, pf24Bit);
    paintNoisy(image);
    SetJPEGQuality(90);
    const std::vector<uint8_t> plain = jpegBytes(image);
    TPixelGraphic preview;
    preview.SetSizeAndFormat(160, 120, pf24Bit);
    preview.SetStretchMode(smPrecise);
    preview.CopyFrom(image);
    const std::vector<uint8_t> block = exiftest::ExifBlock(1, 4000, 3000, jpegBytes(preview));
    writeBytes(folder + "/camera-plain.jpg", plain);
    writeBytes(folder + "/camera-exif.jpg", exiftest::WithExif(plain, block));
}

QString inputFolder() {
    static QTemporaryDir temporary;
    const char* data = std::getenv("GLIMMET_BENCH_DATA");
    const QString folder = data ? QString::fromLocal8Bit(data) : temporary.path();
    makeInputs(folder);
    return folder;
}

TThumbResult thumbnailOf(const QString& path) {
    TThumbRequest request;
    request.Path = path;
    request.Box = Box;
    return MakeThumbnail(request, [] { return false; });
}

void BM_JpegThumbnail(benchmark::State& state, const char* name) {
    const QString input = inputFolder() + "/" + name;
    for (auto _ : state) benchmark::DoNotOptimize(thumbnailOf(input).Thumb.constBits());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_JpegThumbnail, plain, "camera-plain.jpg")
    ->Name("thumbnail/camera-plain.jpg/90x75")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JpegThumbnail, exif, "camera-exif.jpg")
    ->Name("thumbnail/camera-exif.jpg/90x75")
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--make-inputs") == 0) {
        makeInputs(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--write-thumb") == 0)
        return thumbnailOf(QString::fromLocal8Bit(argv[2])).Thumb.save(argv[3], "PPM") ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
