#include "conformance.h"

namespace {

const char* const composited = "transparent pixels are composited over the background";

// Each file holds one image, so heif-convert writes the one file named.
const char* const heifConvert = "heif-convert --quiet $F d.png > /dev/null && pngtopam d.png";
const char* const heifConvertMixed =
    "heif-convert --quiet $F d.png > /dev/null && pngtopam -mix -background=#3366cc d.png";
// avifdec upsamples chroma to the nearest sample, as the HEIF library does, and writes 8 bits.
const char* const avifdec = "avifdec -d 8 -u nearest $F d.png > /dev/null && pngtopam d.png";
const char* const avifdecMixed =
    "avifdec -d 8 -u nearest $F d.png > /dev/null && pngtopam -mix -background=#3366cc d.png";

// Eight bits a sample: heif-enc makes a 10-bit picture of any other PNG depth.
const char* const rgbPng = "convert rgb.ppm PNG24:s.png && ";
const char* const rgbaPng = "pamtopng rgba.pam > s.png && ";

std::string make(const char* source, const std::string& encode) {
    return source + encode;
}

// AV1 pictures go through the HEIF library's colour conversion, whose rounding is its own.
const TDeliberateDifference withinALevel = Deliberate(
    "the HEIF library's colour conversion rounds within a level of avifdec's", Rounded, 1);

std::vector<TConformanceCase> heifCases() {
    const std::string lossless = "heif-enc -L -p chroma=444 --matrix_coefficients=0 s.png -o $F";
    std::vector<TConformanceCase> cases = {
        Case("heic_lossy", "lossy.heic", make(rgbPng, "heif-enc -q 50 s.png -o $F"), heifConvert),
        Case("heic_lossless", "lossless.heic", make(rgbPng, lossless), heifConvert),
        Case("heic_10_bits", "deep.heic",
             "convert rgb16.ppm PNG48:s.png && heif-enc -b 10 -q 90 s.png -o $F", heifConvert,
             Deliberate(
                 "the HEIF library reduces 10 bits to 8 within a level of pngtopam's rounding",
                 Rounded, 1)),
        Case("heic_alpha", "alpha.heic", make(rgbaPng, "heif-enc -q 80 s.png -o $F"), heifConvert,
             DeliberateDecoding(composited, heifConvertMixed)),
        Case("avif_lossless", "lossless.avif", make(rgbPng, "avifenc -l s.png $F > /dev/null"),
             avifdec),
        Case("avif_lossy", "lossy.avif",
             make(rgbPng, "avifenc -s 8 --min 20 --max 30 -y 420 s.png $F > /dev/null"), avifdec,
             withinALevel),
        Case("avif_alpha", "alpha.avif", make(rgbaPng, "avifenc -l s.png $F > /dev/null"), avifdec,
             DeliberateDecoding(composited, avifdecMixed)),
        // avifdec leaves the rotation (a quarter anti-clockwise) to the viewer; pamflip turns.
        Case("avif_rotated", "rotated.avif",
             make(rgbPng, "avifenc -l --irot 1 s.png $F > /dev/null"),
             std::string(avifdec) + " | pamflip -ccw"),
    };
    return AtSizes(cases);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Heif, Conformance, ::testing::ValuesIn(heifCases()), ConformanceCaseName);
