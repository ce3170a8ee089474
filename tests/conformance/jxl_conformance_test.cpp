/*
 * Builds the JPEG XL conformance cases and registers them with the parameterised Conformance
 * suite. Each case makes its file with cjxl, either from a PNG converted from a netpbm source or
 * from a JPEG made by cjpeg, and decodes it for reference with djxl to an 8-bit PNG that pngtopam
 * reads. The list is expanded by AtSizes before registration. Both alpha cases carry a deliberate
 * difference whose reference composites onto #3366cc.
 */
#include "conformance.h"

namespace {

// One reason text is shared by both alpha cases, so their difference is reported in the same
// words.
const char* const composited = "transparent pixels are composited over the background";

const char* const djxl =
    "djxl $F d.png --bits_per_sample=8 --quiet > /dev/null 2>&1 && pngtopam d.png";
// pngtopam -mix lays transparent pixels over #3366cc, which gives the composited pixels that the
// alpha cases are compared with.
const char* const djxlMixed = "djxl $F d.png --bits_per_sample=8 --quiet > /dev/null 2>&1 && "
                              "pngtopam -mix -background=#3366cc d.png";

std::vector<TConformanceCase> jxlCases() {
    std::vector<TConformanceCase> cases = {
        Case("jxl_lossless", "lossless.jxl",
             "pnmtopng rgb.ppm > s.png && cjxl s.png $F -d 0 --quiet > /dev/null 2>&1", djxl),
        Case("jxl_lossy", "lossy.jxl",
             "pnmtopng rgb.ppm > s.png && cjxl s.png $F -d 1 --quiet > /dev/null 2>&1", djxl),
        Case("jxl_grey", "grey.jxl",
             "pnmtopng grey.pgm > s.png && cjxl s.png $F -d 0 --quiet > /dev/null 2>&1", djxl),
        Case("jxl_alpha", "alpha.jxl",
             "pamtopng rgba.pam > s.png && cjxl s.png $F -d 0 --quiet > /dev/null 2>&1", djxl,
             DeliberateDecoding(composited, djxlMixed)),
        Case("jxl_alpha_lossy", "alpha-lossy.jxl",
             "pamtopng rgba.pam > s.png && cjxl s.png $F -d 1 --quiet > /dev/null 2>&1", djxl,
             DeliberateDecoding(composited, djxlMixed)),
        // A JPEG recompressed into the container.
        Case("jxl_from_jpeg", "from-jpeg.jxl",
             "cjpeg -quality 85 rgb.ppm > s.jpg && cjxl s.jpg $F --quiet > /dev/null 2>&1", djxl),
    };
    return AtSizes(cases);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Jxl, Conformance, ::testing::ValuesIn(jxlCases()), ConformanceCaseName);
