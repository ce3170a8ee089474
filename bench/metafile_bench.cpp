// Playing a 1600 x 1200 WMF and EMF of 20,000 drawing records (filled rectangles, ellipses and
// triangles, text and small bitmaps) at their natural size and into a 130 x 130 box, on an
// offscreen Qt. The files are written once into GLIMMET_BENCH_DATA (or a temporary folder).
//   metafile_bench --make-inputs DIR     writes records-20000.wmf and records-20000.emf

#include "metafile_builder.h"
#include "metafile_readers.h"
#include "pixel_graphic.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Records is the number of loop steps, one record each, written after the setup records that
// create and select the drawing objects.
constexpr int Width = 1600, Height = 1200, Records = 20'000;
// Four fill colours, created as the first four objects of each file; the loop selects them in turn
// on every sixth step.
constexpr uint32_t Colours[4] = {0x0000C0, 0x00A000, 0xC00000, 0x00C0C0};

// The same scene for both formats: a shape, text or a bitmap per step at spread-out places.
struct TScene {
    // Each builder starts a fresh TScene from seed 7 and draws x, y and w in the same order every
    // step, so the WMF and the EMF get the same positions and sizes.
    uint32_t Seed = 7;
    int Next(int below) {
        // A linear congruential step modulo 2^32, since unsigned overflow wraps.
        Seed = Seed * 1664525u + 1013904223u;
        // The low 8 bits, which cycle fastest in such a generator, are dropped before the modulo;
        // the result lies in [0, below), so below must be positive.
        return static_cast<int>((Seed >> 8) % static_cast<uint32_t>(below));
    }
};

// x below 1480 plus w below 120 keeps every shape inside 1600 x 1200. i % 6 picks one of six
// kinds, so with 20,000 steps cases 0 and 1 come 3,334 times and the others 3,333.
std::vector<uint8_t> wmfFile() {
    TWMFBuilder b({{0, 0, Width, Height}, 96}, 8);
    // Each 24-bit colour is split into its low and high 16-bit words: 0x00A000 gives 0xA000 and 0.
    for (uint32_t c : Colours) b.Record(0x02FC, {0, int(c & 0xFFFF), int(c >> 16), 0});
    b.Record(0x02FA, {0, 1, 0, 0, 0});
    // 18 zero bytes, then the face name at byte 18, padded with zeros to 32 bytes, so the
    // 15-character name ends in a zero; 50 bytes in all.
    std::vector<uint8_t> font(18, 0);
    std::string face = "Liberation Sans";
    font.insert(font.end(), face.begin(), face.end());
    font.resize(18 + 32, 0);
    std::vector<int> fontWords = Words16(font);
    // -24 is stored as the unsigned 16-bit word 0xFFE8.
    fontWords[0] = -24 & 0xFFFF, fontWords[4] = 400;
    // Record returns the builder, so calls chain.
    b.Record(0x02FB, fontWords).Record(0x012D, {4}).Record(0x012D, {5});
    b.Record(0x0102, {1}); // transparent text
    const std::vector<int> dib = Words16(SolidDIB(16, 16, 0x808080));
    TScene s;
    for (int i = 0; i < Records; ++i) {
        const int x = s.Next(Width - 120), y = s.Next(Height - 120), w = 20 + s.Next(100);
        switch (i % 6) {
        case 0:
            // Selects colour i / 6 % 4: steps 0, 6, 12 and 18 give 0, 1, 2 and 3, and step 24
            // gives 0 again.
            b.Record(0x012D, {i / 6 % 4});
            break;
        case 1:
            // The box is w wide and w / 2 high, its words in the reverse of the EMF's x, y, x + w,
            // y + w / 2.
            b.Record(0x041B, {y + w / 2, x + w, y, x});
            break;
        case 2:
            b.Record(0x0418, {y + w / 2, x + w, y, x});
            break;
        case 3:
            // A point count of 3, then the triangle (x, y + w), (x + w / 2, y), (x + w, y + w) as
            // x, y pairs.
            b.Record(0x0324, {3, x, y + w, x + w / 2, y, x + w, y + w});
            break;
        case 4:
            // The seven characters of "Glimmet" packed two per word, low byte first, the last one
            // alone.
            b.Record(0x0521, {7, 'G' | 'l' << 8, 'i' | 'm' << 8, 'm' | 'e' << 8, 't', y + 20, x});
            break;
        default: {
            // The first two words are 0x00CC0020 low word first, the value the EMF writes as one;
            // the 16 x 16 source is stretched to w x w at (x, y).
            std::vector<int> params = {0x0020, 0x00CC, 0, 16, 16, 0, 0, w, w, y, x};
            params.insert(params.end(), dib.begin(), dib.end());
            b.Record(0x0F43, params);
        }
        }
    }
    return b.Bytes();
}

std::vector<uint8_t> emfFile() {
    TEMFBuilder::TFrame frame;
    // Bounds are inclusive, so they end at pixel 1599, 1199.
    frame.Bounds[2] = Width - 1, frame.Bounds[3] = Height - 1;
    // Pixels at 96 per inch as hundredths of a millimetre, 2540 per inch: 1600 * 2540 / 96 gives
    // 42333 after truncation, 1200 gives 31750.
    frame.Frame[2] = Width * 2540 / 96, frame.Frame[3] = Height * 2540 / 96;
    frame.Device[0] = Width, frame.Device[1] = Height;
    // The same in millimetres: 1600 * 254 / 960 gives 423 and 1200 gives 317, fractions dropped.
    frame.Millimeters[0] = Width * 254 / 960, frame.Millimeters[1] = Height * 254 / 960;
    TEMFBuilder b(frame);
    // Each create record here carries its own index, 1 to 4, which is why the loop selects i / 6 %
    // 4 + 1.
    for (uint32_t i = 0; i < 4; ++i) b.Record(39, {i + 1, 0, Colours[i], 0});
    b.Record(38, {5, 0, 1, 0, 0});
    std::vector<uint8_t> font;
    // Index 6, then the font fields with -24 second and 400 sixth of these eight values; the
    // UTF-16 face name follows and zeros pad the buffer to 100 bytes.
    for (int v : {6, -24, 0, 0, 0, 400, 0, 0}) mfb::put32(font, uint32_t(v));
    for (char16_t c : std::u16string(u"Liberation Sans")) mfb::put16(font, c);
    font.resize(8 + 28 + 64, 0);
    b.RecordBytes(82, font).Record(37, {5}).Record(37, {6}).Record(18, {1});
    const std::vector<uint8_t> dib = SolidDIB(16, 16, 0x808080);
    const std::vector<uint32_t> dibWords = Words32(dib);
    TScene s;
    for (int i = 0; i < Records; ++i) {
        const uint32_t x = s.Next(Width - 120), y = s.Next(Height - 120), w = 20 + s.Next(100);
        switch (i % 6) {
        case 0:
            b.Record(37, {uint32_t(i / 6 % 4 + 1)});
            break;
        case 1:
            b.Record(43, {x, y, x + w, y + w / 2});
            break;
        case 2:
            b.Record(42, {x, y, x + w, y + w / 2});
            break;
        case 3: {
            std::vector<uint8_t> p;
            // Bounds of the triangle, its point count, then its three points as 16-bit values.
            for (uint32_t v : {x, y, x + w, y + w, 3u}) mfb::put32(p, v);
            for (uint32_t v : {x, y + w, x + w / 2, y, x + w, y + w}) mfb::put16(p, v);
            b.RecordBytes(86, p);
            break;
        }
        case 4: {
            std::vector<uint8_t> t;
            // x and y are the eighth and ninth values and 7 the character count; the UTF-16 text
            // follows these 17 values.
            for (uint32_t v : {0u, 0u, 0u, 0u, 1u, 0u, 0u, x, y, 7u, 76u, 0u, 0u, 0u, 0u, 0u, 0u})
                mfb::put32(t, v);
            for (char16_t c : std::u16string(u"Glimmet")) mfb::put16(t, c);
            b.RecordBytes(84, t);
            break;
        }
        default: {
            // The 16 x 16 source is drawn at (x, y) stretched to w x w, and the DIB's words
            // follow.
            std::vector<uint32_t> p = {0, 0,          0,  0,  x,  y,   0,
                                       0, 16,         16, 80, 40, 120, uint32_t(dib.size() - 40),
                                       0, 0x00CC0020, w,  w};
            p.insert(p.end(), dibWords.begin(), dibWords.end());
            b.Record(81, p);
        }
        }
    }
    return b.Bytes();
}

// Aborts when opening or writing fails, so no benchmark runs on a partly written file.
void write(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) std::abort();
}

// Rewrites both files each time, truncating earlier ones.
void makeInputs(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    write(folder / "records-20000.wmf", wmfFile());
    write(folder / "records-20000.emf", emfFile());
}

// The static QTemporaryDir outlives every call and is removed at exit. With GLIMMET_BENCH_DATA set
// the files persist between runs; a missing requested file rewrites both.
std::filesystem::path input(const char* name) {
    static QTemporaryDir temporary;
    const char* data = std::getenv("GLIMMET_BENCH_DATA");
    const std::filesystem::path folder = data ? data : temporary.path().toStdString();
    if (!std::filesystem::exists(folder / name)) makeInputs(folder);
    return folder / name;
}

// box 0 serves the natural-size runs. A fresh TPixelGraphic per iteration keeps each load from
// reusing the previous image, and DoNotOptimize on the first row keeps the result in use.
void BM_Play(benchmark::State& state, const char* name, int box) {
    const std::filesystem::path file = input(name);
    for (auto _ : state) {
        TPixelGraphic image;
        TPGCallOptions options;
        options.HintWidth = options.HintHeight = box;
        image.SetCallOptions(options);
        image.LoadFromFile(file);
        benchmark::DoNotOptimize(image.ScanLine(0));
    }
}
// Four runs: each file at its natural size and into the 130 x 130 box.
BENCHMARK_CAPTURE(BM_Play, wmf, "records-20000.wmf", 0)
    ->Name("metafile/records-20000.wmf/natural")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Play, wmf130, "records-20000.wmf", 130)
    ->Name("metafile/records-20000.wmf/130x130")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Play, emf, "records-20000.emf", 0)
    ->Name("metafile/records-20000.emf/natural")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Play, emf130, "records-20000.emf", 130)
    ->Name("metafile/records-20000.emf/130x130")
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Handled before the readers are installed and the application object is built.
    if (argc == 3 && std::strcmp(argv[1], "--make-inputs") == 0) {
        makeInputs(argv[2]);
        return 0;
    }
    // Qt reads the platform when the application object is built, so the offscreen default has to
    // be set first; a value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    InstallMetafileReaders();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
