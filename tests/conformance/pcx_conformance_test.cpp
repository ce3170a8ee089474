#include "conformance.h"

#include <array>
#include <cstdio>

namespace {

const char* const pcxtoppm = "pcxtoppm $F";

// The file with its 16-entry header palette (bytes 16..63) replaced, decoded by pcxtoppm.
std::string withHeaderPalette(const std::vector<std::array<int, 3>>& colours) {
    std::string bytes;
    for (const auto& colour : colours)
        for (int v : colour) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", v);
            bytes += octal;
        }
    const int end = 17 + 3 * static_cast<int>(colours.size());
    return "{ head -c 16 $F; printf '" + bytes + "'; tail -c +" + std::to_string(end) +
           " $F; } | pcxtoppm";
}

const std::vector<std::array<int, 3>> systemColours = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

const TDeliberateDifference blackAndWhite =
    DeliberateDecoding("1-bit files show black and white whatever the header palette holds",
                       withHeaderPalette({{0, 0, 0}, {255, 255, 255}}));

std::vector<TConformanceCase> pcxCases() {
    const std::vector<TConformanceCase> files = {
        // netpbm's encoder picks the layout by the colours: 1 or 4 planes of 1 bit, 8 or 24 bits.
        Case("netpbm_1", "netpbm-1.pcx", "ppmtopcx c2.ppm > $F", pcxtoppm, blackAndWhite),
        Case("netpbm_bw", "netpbm-bw.pcx", "ppmtopcx bw.pbm > $F", pcxtoppm),
        Case("netpbm_4_planes", "netpbm-4.pcx", "ppmtopcx -planes=4 c16.ppm > $F", pcxtoppm),
        Case("netpbm_4_planes_2_colours", "netpbm-4-c2.pcx", "ppmtopcx -planes=4 c2.ppm > $F",
             pcxtoppm),
        Case("netpbm_standard_palette", "netpbm-std.pcx", "ppmtopcx -stdpalette bw.pbm > $F",
             pcxtoppm),
        Case("netpbm_8", "netpbm-8.pcx", "ppmtopcx -8bit c256.ppm > $F", pcxtoppm),
        Case("netpbm_24", "netpbm-24.pcx", "ppmtopcx -24bit rgb.ppm > $F", pcxtoppm),
        Case("netpbm_offset", "netpbm-offset.pcx",
             "ppmtopcx -planes=4 -xpos=5 -ypos=3 c16.ppm > $F", pcxtoppm),
        // Version 3 ("without palette") shows the system colours, not the header's.
        Case("netpbm_version_3", "netpbm-v3.pcx",
             "ppmtopcx -planes=4 c16.ppm > $F\nprintf '\\003' | dd of=$F bs=1 seek=1 conv=notrunc",
             pcxtoppm,
             DeliberateDecoding("a version-3 file shows the 16 system colours",
                                withHeaderPalette(systemColours))),
        // Palette info 0, as some writers leave it.
        Case("netpbm_palette_info_0", "netpbm-info-0.pcx",
             "ppmtopcx -8bit c256.ppm > $F\nprintf '\\000' | dd of=$F bs=1 seek=68 conv=notrunc",
             pcxtoppm),
        // ImageMagick's encoder; a picture with alpha becomes four planes of 8 bits.
        Case("im_rgba", "im-rgba.pcx", "convert rgba.pam $F", pcxtoppm,
             DeliberateDecoding("the alpha plane is dropped, as in TGA and TIFF files; pcxtoppm "
                                "lays the colours over black",
                                "convert $F -alpha off -depth 8 ppm:-")),
        Case("im_1", "im-1.pcx", "convert bw.pbm -type Bilevel $F", pcxtoppm),
        Case("im_8", "im-8.pcx", "convert c256.ppm -type Palette $F", pcxtoppm),
        Case("im_24", "im-24.pcx", "convert rgb.ppm -type TrueColor $F", pcxtoppm),
    };
    std::vector<TConformanceCase> cases = AtSizes(files);
    // Every plane layout: 1 x 2, 1 x 3, 2 x 1 and 4 x 1 index the header's colours. A single
    // pixel has one colour, which netpbm stores in one bit.
    const std::vector<TConformanceCase> layouts = {
        Case("netpbm_2_planes", "netpbm-2-planes.pcx", "ppmtopcx -planes=2 c4.ppm > $F", pcxtoppm),
        Case("netpbm_3_planes", "netpbm-3-planes.pcx", "ppmtopcx -planes=3 c4.ppm > $F", pcxtoppm),
        Case("netpbm_packed_2", "netpbm-packed-2.pcx", "ppmtopcx -packed c4.ppm > $F", pcxtoppm),
        Case("netpbm_packed_4", "netpbm-packed-4.pcx", "ppmtopcx -packed c16.ppm > $F", pcxtoppm),
    };
    for (const TConformanceCase& c : AtSizes(layouts, {{3, 7}, {17, 5}, {257, 129}}))
        cases.push_back(c);
    return cases;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Pcx, Conformance, ::testing::ValuesIn(pcxCases()), ConformanceCaseName);
