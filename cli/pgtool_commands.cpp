// The commands of pgtool, the image library from the shell:
//   pgtool info FILE [INDEX]
//   pgtool correct IN OUT redeye L,T,R,B [--level N] [--method N]
//   pgtool correct IN OUT bcg B,C,G | unsharp TYPE | filter TYPE | destreak FLAGS | turn MODE |
//                         rotate TENTHS [--size WxH] | deskew [--size WxH]
//     hands IN as a 24-bit packed DIB to the correction library, linked as callers link it
//   pgtool convert IN OUT [--index N] [--fast] [--rotate DEG] [--flip h|v]
//                  [--resize WxH[:fast|medium|precise]] [--bits 1|4|8|24]
//                  [--palette optimal|fixed] [--quality N] [--progressive] [--effect EFFECT]
// The transforms and effects run in the order given, the depth conversion after them; --quality
// sets the JPEG and WebP writers, --progressive the JPEG writer.

#include "pgtool_commands.h"

#include "bmp_format.h"
#include "clarend.h"
#include "format_registry.h"
#include "jpeg_format.h"
#include "optimal_palette.h"
#include "pg_effect_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

// Prints to standard error and returns 1, the exit status of every refused command line.
int usage() {
    std::cerr << "usage: pgtool info FILE [INDEX]\n"
                 "       pgtool correct IN OUT redeye L,T,R,B [--level 0..2] [--method 0..2]\n"
                 "       pgtool correct IN OUT bcg B,C,G | unsharp TYPE | filter TYPE |\n"
                 "                      destreak FLAGS | turn MODE | rotate TENTHS [--size WxH] |\n"
                 "                      deskew [--size WxH]\n"
                 "       pgtool convert IN OUT [--index N] [--fast] [--rotate DEG] [--flip h|v]\n"
                 "                      [--resize WxH[:fast|medium|precise]] [--bits 1|4|8|24]\n"
                 "                      [--palette optimal|fixed] [--quality N] [--progressive]\n"
                 "                      [--effect EFFECT]\n"
                 "  --bits converts to that depth before saving (the writer may convert further);\n"
                 "  --palette optimal (default) computes the palette from the image: 2 colours\n"
                 "  for 1 bit, 16 for 4 bits, 252 for 8 bits (the last 16 the system colours);\n"
                 "  fixed uses black and white for 1 bit, the 16 system colours for 4 bits and\n"
                 "  the fixed 252-colour palette for 8 bits.\n"
                 "  --quality N (1..100) applies to JPEG and WebP files, --progressive to JPEG.\n"
                 "  --effect grey[:plain] | rgb:R,G,B | hsv:H,S,V | bcg:B,C,G[:y] |\n"
                 "           sharpen:SD,S | smooth:SD,S | contour:SD,S[:black]\n"
                 "  (percents and degrees as the effect dialogs' sliders; C, G: contrast factor\n"
                 "  and gamma; SD: standard deviation; S: strength in percent).\n";
    return 1;
}

// Parses the whole text as an integer: "12" gives 12, while "12px", "" and a value out of int
// range give nothing, because stoi stops early or throws. Leading whitespace and a sign are
// accepted.
std::optional<int> parseInt(const std::string& text) {
    try {
        size_t used = 0;
        int value = std::stoi(text, &used);
        if (used == text.size()) return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The optional index defaults to 0, and a non-numeric index prints the usage. The output is one
// "Name: value" line per field, in a fixed order.
int info(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) return usage();
    int index = 0;
    if (args.size() == 2) {
        auto parsed = parseInt(args[1]);
        if (!parsed) return usage();
        index = *parsed;
    }
    TPGImageInfo i;
    if (!GetImageInfo(args[0], index, i)) {
        std::cerr << "pgtool: " << args[0] << ": not a readable image\n";
        return 1;
    }
    std::cout << "FormatName: " << i.FormatName << "\nImageCount: " << i.ImageCount
              << "\nBitCount: " << i.BitCount << "\nColors: " << i.Colors << "\nWidth: " << i.Width
              << "\nHeight: " << i.Height << "\nOptions: " << i.Options
              << "\nSubFormat: " << i.SubFormat << "\n";
    return 0;
}

using Transform = std::function<void(TPixelGraphic&)>;

struct ConvertOptions {
    std::string In, Out;
    int Index = 0;
    bool Fast = false;
    std::vector<Transform> Transforms;
    int Bits = 0; // 0: keep the depth
    bool FixedPalette = false;
    // Takes the library's current JPEG quality when the options are built; --quality replaces it.
    int Quality = JPEGQuality(); // JPEG and WebP, 1..100
    bool Progressive = false;    // JPEG only
};

// The angle must be a number with nothing after it, such as "90" or "-12.5". The picture is
// rotated from a copy of itself made with Assign.
std::optional<Transform> rotation(const std::string& text) {
    try {
        size_t used = 0;
        const double angle = std::stod(text, &used);
        if (used != text.size()) return std::nullopt;
        return [angle](TPixelGraphic& image) {
            TPixelGraphic source;
            source.Assign(&image);
            image.Rotate(true, source, angle);
        };
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Transform> flip(const std::string& text) {
    if (text == "h") return [](TPixelGraphic& image) { image.FlipHorizontal(); };
    if (text == "v") return [](TPixelGraphic& image) { image.FlipVertical(); };
    return std::nullopt;
}

// Colour effects change the picture in place, kernels make a new 24-bit picture.
std::optional<Transform> effect(const std::string& text) {
    // Each run replaces the picture with the filtered copy that PGFilteredCopy makes from the
    // parsed effect.
    auto make = PGParseEffect(text);
    if (!make) return std::nullopt;
    return [make = *make](TPixelGraphic& image) {
        image.Assign(PGFilteredCopy(make, image, 1).get());
    };
}

// Example "640x480:fast": x is at 3 and the colon at 7, so the width text is "640" and the height
// text is the 3 characters from 4, "480". Without a colon the height is the rest of the text and
// the mode is precise. An unknown mode is first mapped to smPrecise, then refused by the check
// below. The new picture keeps the source's pixel format and is filled from the copy under the
// chosen stretch mode.
std::optional<Transform> resize(const std::string& text) {
    const size_t x = text.find('x'), colon = text.find(':');
    if (x == std::string::npos) return std::nullopt;
    auto w = parseInt(text.substr(0, x));
    auto h = parseInt(text.substr(x + 1, colon == std::string::npos ? colon : colon - x - 1));
    const std::string quality = colon == std::string::npos ? "precise" : text.substr(colon + 1);
    const TStretchMode mode = quality == "fast"     ? smFast
                              : quality == "medium" ? smMedium
                                                    : smPrecise;
    if (!w || !h || *w < 1 || *h < 1 ||
        (quality != "fast" && quality != "medium" && quality != "precise"))
        return std::nullopt;
    return [w = *w, h = *h, mode](TPixelGraphic& image) {
        TPixelGraphic source;
        source.Assign(&image);
        image.SetSizeAndFormat(w, h, source.PixelFormat());
        image.SetStretchMode(mode);
        image.CopyFrom(source);
    };
}

// Options may come before, between or after the two file names; any other word starting with "--"
// is refused. The value lambda moves i past the option's argument, so "--index 2 in.png out.png"
// takes 2 as the index, not as a file. A repeated option overwrites its value, while transforms
// accumulate in order. --palette is refused without --bits, because only the depth conversion
// reads it. Exactly two names must remain: input, then output.
bool parseConvert(const std::vector<std::string>& args, ConvertOptions& o) {
    std::vector<std::string> files;
    bool palette = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (a == "--fast") {
            o.Fast = true;
        } else if (a == "--index") {
            auto v = value();
            auto n = v ? parseInt(*v) : std::nullopt;
            if (!n) return false;
            o.Index = *n;
        } else if (a == "--rotate" || a == "--flip" || a == "--resize" || a == "--effect") {
            auto v = value();
            auto t = !v                ? std::nullopt
                     : a == "--rotate" ? rotation(*v)
                     : a == "--flip"   ? flip(*v)
                     : a == "--effect" ? effect(*v)
                                       : resize(*v);
            if (!t) return false;
            o.Transforms.push_back(*t);
        } else if (a == "--bits") {
            auto v = value();
            auto n = v ? parseInt(*v) : std::nullopt;
            if (!n || (*n != 1 && *n != 4 && *n != 8 && *n != 24)) return false;
            o.Bits = *n;
        } else if (a == "--palette") {
            auto v = value();
            if (!v || (*v != "optimal" && *v != "fixed")) return false;
            o.FixedPalette = *v == "fixed";
            palette = true;
        } else if (a == "--quality") {
            auto v = value();
            auto n = v ? parseInt(*v) : std::nullopt;
            if (!n || *n < 1 || *n > 100) return false;
            o.Quality = *n;
        } else if (a == "--progressive") {
            o.Progressive = true;
        } else if (a.rfind("--", 0) == 0) {
            return false;
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2 || (palette && o.Bits == 0)) return false;
    o.In = files[0];
    o.Out = files[1];
    return true;
}

// The image at the asked depth, converted with the library's defaults (dithering on).
void convertDepth(TPixelGraphic& image, int bits, bool fixedPalette) {
    // Both tables are read at the index of the target's format code. The 24-bit case always takes
    // its entry from the fixed table, so a true-colour target never gets an optimal palette.
    static constexpr TPaletteIdent fixed[4] = {pBlackWhite, pSys16, pSpecial252, pTrueColor};
    static constexpr int optimalColors[4] = {2, 16, 252, 0};
    const uint8_t format = PixelFormatOfBitCount(bits);
    TPixelGraphic target;
    target.SetSizeAndFormat(image.Width(), image.Height(), format);
    if (format == pf24Bit || fixedPalette)
        target.SetPaletteIdent(fixed[format]);
    else
        CreateOptimalPalette(target, image, optimalColors[format], format == pf8Bit);
    // CopyRect takes the height before the width here; the whole source is copied to the origin,
    // into the target's format and palette.
    target.CopyRect(0, 0, image, 0, 0, image.Height(), image.Width());
    target.ClassifyPalette();
    image.Assign(&target);
}

// The call options are set once, before loading, and are not changed before SaveToFile. Reader
// warnings are ignored.
int convert(const std::vector<std::string>& args) {
    ConvertOptions o;
    if (!parseConvert(args, o)) return usage();
    TPixelGraphic image;
    image.SetFastLoad(o.Fast);
    TPGCallOptions options;
    options.WarningAction = pgwaIgnore;
    options.JPEGQuality = o.Quality;
    options.JPEGProgressive = o.Progressive;
    image.SetCallOptions(options);
    image.LoadFromFile(o.In, o.Index);
    // Some readers answer an index past the last picture with an empty one; never save that.
    if (image.Empty()) {
        TPGImageInfo info;
        // The count comes from the file's first picture; when even that cannot be read, the
        // message says the file holds 0.
        const int count = GetImageInfo(o.In, 0, info) ? info.ImageCount : 0;
        std::cerr << "pgtool: " << o.In << " has no picture " << o.Index << " (it holds " << count
                  << ")\n";
        return 1;
    }
    // Transforms run in command-line order and the depth change runs last, so "--bits 8 --resize
    // 100x100" still resizes the full-depth picture.
    for (const Transform& t : o.Transforms) t(image);
    if (o.Bits != 0) convertDepth(image, o.Bits, o.FixedPalette);
    image.SaveToFile(o.Out);
    return 0;
}

// The red-eye rectangle counts from the top-left corner, right and bottom exclusive; level 2
// and method 2 (region growing) are the program's own choice.
struct CorrectOptions {
    std::string In, Out;
    std::vector<int> Rect;
    int Level = 2, Method = 2;
};

// Example: "10,20,110,90" gives four values. An empty item, as in "1,,2" or a trailing comma,
// hands "" to parseInt, which fails, and the whole list fails with it.
std::optional<std::vector<int>> parseList(const std::string& text) {
    std::vector<int> values;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        auto value =
            parseInt(text.substr(start, comma == std::string::npos ? comma : comma - start));
        if (!value) return std::nullopt;
        values.push_back(*value);
        if (comma == std::string::npos) return values;
        start = comma + 1;
    }
}

// args[3] must hold exactly four numbers. The remaining arguments are read in pairs of flag and
// number; a flag without a number, or any flag other than --level and --method, fails.
bool parseCorrect(const std::vector<std::string>& args, CorrectOptions& o) {
    if (args.size() < 4 || args[2] != "redeye") return false;
    o.In = args[0];
    o.Out = args[1];
    auto rect = parseList(args[3]);
    if (!rect || rect->size() != 4) return false;
    o.Rect = *rect;
    for (size_t i = 4; i < args.size(); i += 2) {
        auto n = i + 1 < args.size() ? parseInt(args[i + 1]) : std::nullopt;
        if (!n || (args[i] != "--level" && args[i] != "--method")) return false;
        (args[i] == "--level" ? o.Level : o.Method) = *n;
    }
    return true;
}

// The further corrections: NAME VALUES [--size WxH], each answered by the library as a new block.
struct FurtherOptions {
    std::string In, Out, Name;
    std::vector<double> Values;
    int Width = 0, Height = 0;
};

// The loop runs once past the last comma: "1,2.5,3" gives the items "1", "2.5" and "3". An empty
// text, or a trailing comma, yields an empty item, which stod rejects, so an answered list is
// never empty.
std::optional<std::vector<double>> parseNumbers(const std::string& text) {
    std::vector<double> values;
    std::string item;
    for (size_t start = 0; start <= text.size();) {
        const size_t comma = std::min(text.find(',', start), text.size());
        item = text.substr(start, comma - start);
        try {
            size_t used = 0;
            values.push_back(std::stod(item, &used));
            if (used != item.size()) return std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
        start = comma + 1;
    }
    return values;
}

// Each correction takes a fixed count of comma-separated numbers in one argument: bcg three,
// deskew none, the others one. Only rotate and deskew may add --size WxH. Every argument must be
// used, so a stray word, or --size after another correction, fails. A size without an x leaves the
// height text empty, and the parse fails.
bool parseFurther(const std::vector<std::string>& args, FurtherOptions& o) {
    const std::vector<std::pair<std::string, size_t>> counts = {
        {"bcg", 3},  {"unsharp", 1}, {"filter", 1}, {"destreak", 1},
        {"turn", 1}, {"rotate", 1},  {"deskew", 0}};
    if (args.size() < 3) return false;
    o.In = args[0];
    o.Out = args[1];
    o.Name = args[2];
    auto count = std::find_if(counts.begin(), counts.end(),
                              [&](const auto& c) { return c.first == o.Name; });
    if (count == counts.end()) return false;
    size_t next = 3;
    if (count->second > 0) {
        auto values = next < args.size() ? parseNumbers(args[next]) : std::nullopt;
        if (!values || values->size() != count->second) return false;
        o.Values = *values;
        ++next;
    }
    const bool sized = o.Name == "rotate" || o.Name == "deskew";
    if (sized && next + 1 < args.size() && args[next] == "--size") {
        const std::string& size = args[next + 1];
        const size_t x = size.find('x');
        auto w = parseInt(size.substr(0, x)),
             h = parseInt(x == std::string::npos ? "" : size.substr(x + 1));
        if (!w || !h) return false;
        o.Width = *w;
        o.Height = *h;
        next += 2;
    }
    return next == args.size();
}

// The export's answer for the packed DIB in block; null with the code in err on failure.
HGLOBAL runFurther(const FurtherOptions& o, HGLOBAL block, int32_t& err) {
    // The whole-number arguments are truncated from the parsed doubles ("2.9" gives 2); bcg passes
    // its third value, the gamma, as a double.
    const auto value = [&](size_t i) { return int32_t(o.Values[i]); };
    if (o.Name == "bcg")
        return VuxBrightContrastGamma(block, value(0), value(1), o.Values[2], &err);
    if (o.Name == "unsharp") return VuxUnSharpMask(block, value(0), &err);
    if (o.Name == "destreak") return VuxDestreakImage(block, value(0), &err);
    if (o.Name == "turn") return VuxRotateDib(block, value(0), &err);
    // rotate passes the size with the height first; deskew passes the width first.
    if (o.Name == "rotate") return VuxRotateImage(block, value(0), o.Height, o.Width, &err);
    if (o.Name == "deskew") return VuxDeskewImage(block, o.Width, o.Height, &err);
    // filter is the one export that takes and answers a header pointer instead of a block. The
    // input block is locked only for the call, and GlobalHandle finds the block of the answered
    // pointer, which is unlocked before it is returned like the other exports' answers.
    void* header = GlobalLock(block);
    BITMAPINFOHEADER* result = VuxPtrFilter(static_cast<BITMAPINFOHEADER*>(header), value(0), &err);
    GlobalUnlock(block);
    HGLOBAL handle = GlobalHandle(result);
    GlobalUnlock(handle);
    return handle;
}

// The correction library takes 24-bit packed DIBs; reader warnings have no one to ask.
std::vector<uint8_t> loadAsDib(const std::string& path, TPixelGraphic& image, uint32_t& format) {
    TPGCallOptions options;
    options.WarningAction = pgwaIgnore;
    image.SetCallOptions(options);
    image.LoadFromFile(path);
    if (image.PixelFormat() != pf24Bit) convertDepth(image, 24, false);
    return image.SaveToClipboardFormat(format);
}

// The DIB is copied into a global block, the form the exports take. The input block is freed right
// after the call, before the answer is checked. On failure the answer block, which may be null, is
// freed as well and the status is 1. A good answer is read back in the input's clipboard format,
// onto the same picture object, and then saved.
int correctFurther(const std::vector<std::string>& args) {
    FurtherOptions o;
    if (!parseFurther(args, o)) return usage();
    TPixelGraphic image;
    uint32_t format = 0;
    const std::vector<uint8_t> dib = loadAsDib(o.In, image, format);
    HGLOBAL block = GlobalAlloc(dib.size());
    std::memcpy(GlobalLock(block), dib.data(), dib.size());
    GlobalUnlock(block);
    int32_t err = 0;
    HGLOBAL result = runFurther(o, block, err);
    GlobalFree(block);
    if (!result || err != 0) {
        GlobalFree(result);
        std::cerr << "pgtool: the " << o.Name << " correction answered " << err << "\n";
        return 1;
    }
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(result));
    image.LoadFromClipboardFormat(format, std::span<const uint8_t>(bytes, GlobalSize(result)));
    GlobalUnlock(result);
    GlobalFree(result);
    image.SaveToFile(o.Out);
    return 0;
}

int correct(const std::vector<std::string>& args) {
    // Any third word other than redeye goes to the further corrections; with fewer than three
    // arguments, parseCorrect refuses and the usage is printed.
    if (args.size() >= 3 && args[2] != "redeye") return correctFurther(args);
    CorrectOptions o;
    if (!parseCorrect(args, o)) return usage();
    TPixelGraphic image;
    uint32_t format = 0;
    std::vector<uint8_t> dib = loadAsDib(o.In, image, format);
    // The export works on the buffer itself, so after a 0 answer the same vector is read back; the
    // rectangle is passed in L, T, R, B order.
    const int32_t result =
        pVuxFixRedEye2(reinterpret_cast<BITMAPINFOHEADER*>(dib.data()), o.Rect[0], o.Rect[1],
                       o.Rect[2], o.Rect[3], o.Level, o.Method);
    if (result != 0) {
        std::cerr << "pgtool: the red-eye correction answered " << result << "\n";
        return 1;
    }
    image.LoadFromClipboardFormat(format, dib);
    image.SaveToFile(o.Out);
    return 0;
}

} // namespace

int PGToolUsage() {
    return usage();
}

// An exception escaping any command is printed with the pgtool prefix and gives status 1; an
// unknown command prints the usage.
int RunPGToolCommand(const std::string& command, const std::vector<std::string>& args) {
    try {
        if (command == "info") return info(args);
        if (command == "convert") return convert(args);
        if (command == "correct") return correct(args);
    } catch (const std::exception& e) {
        std::cerr << "pgtool: " << e.what() << "\n";
        return 1;
    }
    return usage();
}

// An argument counts only when it names an existing regular file, so option values and output
// files not yet created are passed over. FindReader picks the reader from the opened stream and
// the extension, which extension() gives with its dot, such as ".wmf". Any exception, for example
// from opening the file, counts as no match.
bool NamesFileReadBy(const std::vector<std::string>& args,
                     const std::function<bool(const TFileFormatReader&)>& wanted) {
    return std::any_of(args.begin(), args.end(), [&](const std::string& name) {
        try {
            if (!std::filesystem::is_regular_file(name)) return false;
            TFileStream stream(name, TFileStream::fmOpenRead);
            const auto extension = std::filesystem::path(name).extension().string();
            const TFileFormatReader* reader = PGRegistry().FindReader(stream, extension);
            return reader && wanted(*reader);
        } catch (const std::exception&) {
            return false;
        }
    });
}
