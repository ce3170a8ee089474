/*
 * Builds the TGA conformance cases and registers them with the Conformance suite. Files are
 * written by netpbm's pamtotga and by ImageMagick's convert, and each is decoded for reference by
 * tgatoppm or by the magick command. The list gains one ImageMagick case for each corner of
 * origin, raw and run-length, and AtSizes expands all of them. Cases whose pixels are 5 bits a
 * channel carry the shifted difference, which derives their reference from the tool's 8-bit
 * decode.
 */
#include "conformance.h"

namespace {

const char* const tgatoppm = "tgatoppm $F";
// netpbm's decoder ignores the right-to-left bit; ImageMagick's keeps the stored order and
// records the orientation, which -auto-orient applies.
const char* const magick = "convert $F -auto-orient -depth 8 ppm:-";

// The lambda reduces an 8-bit reference level to 5 bits with rounding, then shifts it left by 3 as
// the reader does. For v = 255: (7905 + 127) / 255 = 31, and 31 << 3 = 248 rather than 255. For v
// = 128: (3968 + 127) / 255 = 16, which gives 128.
const TDeliberateDifference shifted = Deliberate(
    "5-bit channels are shifted left by 3, not scaled",
    PerChannel([](uint8_t v) { return static_cast<uint8_t>(((v * 31 + 127) / 255) << 3); }));

std::vector<TConformanceCase> tgaCases() {
    // The vector is not const because the corner loop below appends to it.
    std::vector<TConformanceCase> files = {
        // netpbm's encoder: colour-mapped, grey and true colour, raw and run-length.
        Case("netpbm_cmap_rle", "netpbm-cmap-rle.tga", "pamtotga -cmap c256.ppm > $F", tgatoppm),
        Case("netpbm_cmap", "netpbm-cmap.tga", "pamtotga -cmap -norle c256.ppm > $F", tgatoppm),
        Case("netpbm_cmap_16_bit_map", "netpbm-cmap16.tga", "pamtotga -cmap16 c256.ppm > $F",
             tgatoppm, shifted),
        Case("netpbm_mono_rle", "netpbm-mono-rle.tga", "pamtotga -mono grey.pgm > $F", tgatoppm),
        Case("netpbm_mono", "netpbm-mono.tga", "pamtotga -mono -norle grey.pgm > $F", tgatoppm),
        Case("netpbm_rgb_rle", "netpbm-rgb-rle.tga", "pamtotga -rgb rgb.ppm > $F", tgatoppm),
        Case("netpbm_rgb", "netpbm-rgb.tga", "pamtotga -rgb -norle rgb.ppm > $F", tgatoppm),
        Case("netpbm_id_field", "netpbm-id.tga", "pamtotga -rgb -norle -name=glimmet rgb.ppm > $F",
             tgatoppm),
        Case("netpbm_rgba_rle", "netpbm-rgba.tga", "pamtotga rgba.pam > $F", tgatoppm),
        // ImageMagick's encoder: palette, grey, alpha, 5-5-5 pixels.
        Case("im_palette", "im-palette.tga", "convert c256.ppm -type Palette $F", magick),
        Case("im_palette_rle", "im-palette-rle.tga",
             "convert c256.ppm -type Palette -compress RLE $F", magick),
        Case("im_grey", "im-grey.tga", "convert grey.pgm -type Grayscale $F", magick),
        Case("im_rgba", "im-rgba.tga", "convert rgba.pam $F", magick),
        Case("im_rgba_rle", "im-rgba-rle.tga", "convert rgba.pam -compress RLE $F", magick),
        Case("im_16", "im-16.tga", "convert rgb.ppm -depth 5 $F", magick, shifted),
        Case("im_16_rle", "im-16-rle.tga", "convert rgb.ppm -depth 5 -compress RLE $F", magick,
             shifted),
        // The same 5-5-5 pixels declared as 15 bits.
        Case("im_15", "im-15.tga",
             "convert rgb.ppm -depth 5 $F\nprintf '\\017' | dd of=$F bs=1 seek=16 conv=notrunc",
             magick, shifted),
        Case("im_15_rle", "im-15-rle.tga",
             "convert rgb.ppm -depth 5 -compress RLE $F\n"
             "printf '\\017' | dd of=$F bs=1 seek=16 conv=notrunc",
             magick, shifted),
    };
    // Every corner of origin, raw and run-length.
    for (const char* corner : {"TopLeft", "TopRight", "BottomRight", "BottomLeft"})
        for (const bool rle : {false, true}) {
            // For example, "TopRight" with rle gives "TopRight_rle", which yields the case
            // im_TopRight_rle and the file im-TopRight_rle.tga.
            const std::string suffix = std::string(corner) + (rle ? "_rle" : "");
            // -orient records the corner in the written file, and the magick decode turns the
            // picture back. Each corner is therefore compared with the same upright reference.
            files.push_back(Case("im_" + suffix, "im-" + suffix + ".tga",
                                 std::string("convert rgb.ppm -orient ") + corner +
                                     (rle ? " -compress RLE" : "") + " $F",
                                 magick));
        }
    // No size list is given here, unlike the PCX layouts and the TIFF orientations.
    return AtSizes(files);
}

} // namespace

// The cases are registered under the prefix Tga and named by ConformanceCaseName.
INSTANTIATE_TEST_SUITE_P(Tga, Conformance, ::testing::ValuesIn(tgaCases()), ConformanceCaseName);
