// In-process timings of the image library. Inputs come from `glimmet_bench --make-inputs DIR`
// (scripts/bench makes them, and adds the files only peer tools can write); GLIMMET_BENCH_DATA
// names the folder.

#include "bench_inputs.h"
#include "format_registry.h"
#include "gif_compose.h"
#include "gif_format.h"
#include "jpeg_format.h"
#include "optimal_palette.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Reads GLIMMET_BENCH_DATA on every call and falls back to the relative "bench/data", which is
// then resolved from the working directory. The same folder is used for the existence check in add
// and for the loads inside the cases.
std::filesystem::path dataDir() {
    const char* dir = std::getenv("GLIMMET_BENCH_DATA");
    return dir ? dir : "bench/data";
}

using Case = std::function<void(benchmark::State&)>;

// Takes what a writer writes and keeps nothing, as /dev/null does for the peers: the time of
// an encode is then its own, not the page faults of a growing buffer.
class TDiscardStream : public TStream {
public:
    int64_t Read(void*, int64_t) override { return 0; }
    // Stores nothing. It moves the position by count, with a negative count treated as 0, and
    // raises the size to the furthest position. Size therefore reports the bytes written even when
    // an encoder seeks back to patch a header. The whole count is reported as written.
    int64_t Write(const void*, int64_t count) override {
        FPosition += std::max<int64_t>(count, 0);
        FSize = std::max(FSize, FPosition);
        return count;
    }
    // Resolves the origin to 0, the position or the size, and clamps the result at 0. With size
    // 100, Seek(-10, End) gives 90. A seek past the end does not grow the size until a write lands
    // there.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        const int64_t base = origin == TSeekOrigin::Begin     ? 0
                             : origin == TSeekOrigin::Current ? FPosition
                                                              : FSize;
        return FPosition = std::max<int64_t>(base + offset, 0);
    }
    int64_t Size() override { return FSize; }

private:
    int64_t FPosition = 0, FSize = 0;
};

// Registers the case only if its input exists when registration runs. A folder without, say, the
// files only peer tools write just has fewer cases and no error. Real time is reported rather than
// the CPU time of the calling thread.
void add(const std::string& name, const std::string& input, Case body) {
    if (std::filesystem::exists(dataDir() / input))
        benchmark::RegisterBenchmark(name.c_str(), std::move(body))->UseRealTime();
}

// The result of GetImageInfo is not checked. An ImageCount of 0 still decodes index 0 once. Each
// image is decoded into a fresh object, and its bits go through DoNotOptimize so the decode is
// kept.
void decodeAll(const std::filesystem::path& path) {
    TPGImageInfo info;
    GetImageInfo(path, 0, info);
    for (int index = 0; index < std::max(info.ImageCount, 1); ++index) {
        TPixelGraphic image;
        image.LoadFromFile(path, index);
        benchmark::DoNotOptimize(image.Bits());
    }
}

void registerCodecs() {
    for (const char* file :
         {"photo-L.bmp", "photo-M.bmp", "photo-M8.bmp", "photo-L.jpg", "photo-L.png", "photo-L.tif",
          "photo-L.tga", "photo-L.ppm", "photo-L.pcx", "photo-12MP.webp", "photo-12M.avif",
          "photo-12M.heic", "photo-12M.jxl", "photo-L-lzw.tif", "photo-L-deflate.tif",
          "photo-12MP.jpg"}) {
        const auto path = dataDir() / file;
        // The path is captured by value, so the case keeps its own copy after the loop ends.
        add(std::string("decode/") + file, file, [path](benchmark::State& s) {
            for (auto _ : s) decodeAll(path);
        });
    }
    // Animations are played frame after frame from one reading of the file.
    add("decode/anim.gif", "anim.gif", [](benchmark::State& s) {
        for (auto _ : s) {
            // The file is opened and parsed inside the timed loop, so that reading is part of each
            // iteration.
            TFileStream stream(dataDir() / "anim.gif", TFileStream::fmOpenRead);
            const TGifFrames frames(stream);
            for (int index = 0; index < frames.FrameCount(); ++index) {
                TPixelGraphic image;
                frames.ReadFrame(index, image);
                benchmark::DoNotOptimize(image.Bits());
            }
        }
    });
    // What a viewer shows first: the first frame alone.
    add("decode-first/anim.gif", "anim.gif", [](benchmark::State& s) {
        for (auto _ : s) {
            TPixelGraphic image;
            image.LoadFromFile(dataDir() / "anim.gif", 0);
            benchmark::DoNotOptimize(image.Bits());
        }
    });
    // The same animation as the main window shows it: each frame composited on the screen.
    add("compose/anim.gif", "anim.gif", [](benchmark::State& s) {
        for (auto _ : s) {
            TFileStream stream(dataDir() / "anim.gif", TFileStream::fmOpenRead);
            // The compositor shares ownership of the frames. Next is called exactly FrameCount
            // times.
            TGifCompositor compositor(std::make_shared<const TGifFrames>(stream));
            for (int index = 0; index < compositor.FrameCount(); ++index)
                benchmark::DoNotOptimize(compositor.Next()->Bits());
        }
    });
    // Four denominators times two speeds give eight cases. Denominator 4 at best speed is named
    // "decode-scaled/photo-L.jpg/1:4/fast"; best quality has no suffix.
    for (int denom : {1, 2, 4, 8})
        for (TJPGPerformance speed : {jpgBestQuality, jpgBestSpeed}) {
            const std::string name = "decode-scaled/photo-L.jpg/1:" + std::to_string(denom) +
                                     (speed == jpgBestSpeed ? "/fast" : "");
            add(name, "photo-L.jpg", [denom, speed](benchmark::State& s) {
                for (auto _ : s) {
                    TFileStream stream(dataDir() / "photo-L.jpg", TFileStream::fmOpenRead);
                    TPixelGraphic image;
                    LoadJPEGScaled(stream, image, {denom, speed, true, false, false, false});
                    benchmark::DoNotOptimize(image.Bits());
                }
            });
        }
    for (const char* extension : {"bmp", "jpg", "png", "tif", "tga", "ppm"}) {
        add(std::string("encode/photo-L.") + extension, "photo-L.bmp",
            [extension](benchmark::State& s) {
                // The source is loaded once per case, before timing starts. The quality of 75 is
                // set before the loop, and a fresh stream each iteration starts at position 0 and
                // size 0.
                TPixelGraphic image;
                image.LoadFromFile(dataDir() / "photo-L.bmp");
                SetJPEGQuality(75);
                for (auto _ : s) {
                    TDiscardStream stream;
                    image.SaveToStreamAs(stream, extension);
                    benchmark::DoNotOptimize(stream.Size());
                }
            });
    }
    // Quality and progressive mode are set through the image's call options rather than through
    // SetJPEGQuality.
    add("encode/photo-L-progressive.jpg", "photo-L.bmp", [](benchmark::State& s) {
        TPixelGraphic image;
        image.LoadFromFile(dataDir() / "photo-L.bmp");
        TPGCallOptions options;
        options.JPEGQuality = 75;
        options.JPEGProgressive = true;
        image.SetCallOptions(options);
        for (auto _ : s) {
            TDiscardStream stream;
            image.SaveToStreamAs(stream, "jpg");
            benchmark::DoNotOptimize(stream.Size());
        }
    });
    // WebP at the quality cwebp is given, from the 12-megapixel picture cwebp encodes.
    add("encode/photo-12MP.webp", "photo-12MP.ppm", [](benchmark::State& s) {
        TPixelGraphic image;
        image.LoadFromFile(dataDir() / "photo-12MP.ppm");
        SetJPEGQuality(75);
        for (auto _ : s) {
            TDiscardStream stream;
            image.SaveToStreamAs(stream, "webp");
            benchmark::DoNotOptimize(stream.Size());
        }
    });
    for (const char* file : {"photo-L.bmp", "photo-L.jpg"}) {
        const auto path = dataDir() / file;
        // Times only GetImageInfo on the file, without decoding pixels.
        add(std::string("info/") + file, file, [path](benchmark::State& s) {
            for (auto _ : s) {
                TPGImageInfo i;
                benchmark::DoNotOptimize(GetImageInfo(path, 0, i));
            }
        });
    }
}

// One operation on the loaded input per iteration; the copy it works on is made untimed.
void transform(benchmark::State& state, const std::string& file,
               const std::function<void(TPixelGraphic&, const TPixelGraphic&)>& op) {
    // The source is loaded once. Before each op, dest is reassigned from it with the timer paused.
    // Every iteration therefore starts from the same pixels, and in-place ops such as the flips do
    // not act on the previous result.
    TPixelGraphic source, dest;
    source.LoadFromFile(dataDir() / file);
    for (auto _ : state) {
        state.PauseTiming();
        dest.Assign(&source);
        state.ResumeTiming();
        op(dest, source);
        benchmark::DoNotOptimize(dest.Bits());
    }
}

// The target size and the source's format are set first, then the stretch mode, and CopyFrom fills
// that size from the source.
void resizeTo(TPixelGraphic& dest, const TPixelGraphic& source, int w, int h, TStretchMode mode) {
    dest.SetSizeAndFormat(w, h, source.PixelFormat());
    dest.SetStretchMode(mode);
    dest.CopyFrom(source);
}

// pUnknown selects a 256-colour palette computed from the source. Any other ident installs that
// fixed palette. Dithering is set before the copy that maps the pixels.
void toPalette(TPixelGraphic& dest, const TPixelGraphic& source, TPaletteIdent ident, bool dither) {
    dest.SetSizeAndFormat(source.Width(), source.Height(), pf8Bit);
    if (ident == pUnknown)
        CreateOptimalPalette(dest, source, 256, false);
    else
        dest.SetPaletteIdent(ident);
    dest.SetDither(dither);
    dest.CopyRect(0, 0, source, 0, 0, source.Height(), source.Width());
}

void registerTransforms() {
    using Op = std::function<void(TPixelGraphic&, const TPixelGraphic&)>;
    // The division is integer division: a 6000 x 4000 source becomes 1500 x 1000. twice doubles
    // photo-M in both directions.
    auto quarter = [](TStretchMode m) {
        return [m](TPixelGraphic& d, const TPixelGraphic& s) {
            resizeTo(d, s, s.Width() / 4, s.Height() / 4, m);
        };
    };
    auto twice = [](TStretchMode m) {
        return [m](TPixelGraphic& d, const TPixelGraphic& s) {
            resizeTo(d, s, s.Width() * 2, s.Height() * 2, m);
        };
    };
    // Each entry holds a name, the input that is both checked by add and loaded by transform, and
    // the op.
    const std::tuple<const char*, const char*, Op> ops[] = {
        {"flipv", "photo-L.bmp", [](TPixelGraphic& d, const TPixelGraphic&) { d.FlipVertical(); }},
        {"fliph", "photo-L.bmp",
         [](TPixelGraphic& d, const TPixelGraphic&) { d.FlipHorizontal(); }},
        {"rotate90", "photo-L.bmp",
         [](TPixelGraphic& d, const TPixelGraphic& s) { d.Rotate(true, s, 90); }},
        {"rotate17", "photo-L.bmp",
         [](TPixelGraphic& d, const TPixelGraphic& s) { d.Rotate(true, s, 17); }},
        {"down4/precise", "photo-L.bmp", quarter(smPrecise)},
        {"down4/fast", "photo-L.bmp", quarter(smFast)},
        {"up2/precise", "photo-M.bmp", twice(smPrecise)},
        {"up2/fast", "photo-M.bmp", twice(smFast)},
        {"to8/optimal-dither", "photo-L.bmp",
         [](TPixelGraphic& d, const TPixelGraphic& s) { toPalette(d, s, pUnknown, true); }},
        {"to8/cube216-dither", "photo-L.bmp",
         [](TPixelGraphic& d, const TPixelGraphic& s) { toPalette(d, s, pSpecial216, true); }},
        {"to8/cube216-plain", "photo-L.bmp",
         [](TPixelGraphic& d, const TPixelGraphic& s) { toPalette(d, s, pSpecial216, false); }},
    };
    for (const auto& [name, input, op] : ops)
        add(std::string("transform/") + name, input,
            [input = std::string(input), op = op](benchmark::State& s) {
                transform(s, input, op);
            });
}

} // namespace

int main(int argc, char** argv) {
    // "--make-inputs DIR", optionally followed by "--tiny", writes the input files and exits
    // before any benchmark is registered or run.
    if (argc >= 3 && std::strcmp(argv[1], "--make-inputs") == 0) {
        MakeBenchInputs(argv[2], argc >= 4 && std::strcmp(argv[3], "--tiny") == 0);
        return 0;
    }
    registerCodecs();
    registerTransforms();
    // The cases are registered before Initialize, so the library's command-line options, such as a
    // filter, apply to them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
