/*
 * Builds the TIFF conformance cases in three groups and registers them with the Conformance suite.
 * The first group holds files from libtiff's tiffcp, netpbm's pnmtotiff and ImageMagick, mostly
 * decoded for reference by tifftopnm. The JPEG cases go through tiff2rgba instead. The second
 * group holds Orientation tag cases decoded row by row. The third group holds forms the reader
 * refuses. Each group is expanded by AtSizes with its own size list, and the results are joined in
 * that order. Differences come from subtractedInks for CMYK, from DeliberateDecoding for alpha and
 * FillOrder, and from Refusal for the rest.
 */
#include "conformance.h"

#include <algorithm>

namespace {

// The plain reference decode used by most of the cases.
const char* const tifftopnm = "tifftopnm $F";
// The trailing newline lets a recipe append its next command after this one. tiffcp below also
// compares a source with this text to choose the input file.
const char* const rgbSource = "convert rgb.ppm -compress none rgb.tif\n";
// This writes grey.tif, which tiffcp uses for any source that is not rgbSource.
const char* const greySource = "convert grey.pgm -compress none grey.tif\n";

// Inks are subtracted with black: max(255 - ink - K, 0); the tools multiply.
TRefImage subtractedInks(const TToolImage& d) {
    // Builds a reference from the tool's four-sample decode, in which sample 3 is black. The
    // pixels are pushed row by row, top to bottom and left to right within a row. For example, ink
    // 100 with K 50 leaves 255 − 150 = 105. Ink 200 with K 100 gives −45, which is clamped to 0.
    TRefImage ref;
    ref.Width = d.Width;
    ref.Height = d.Height;
    for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) {
            // The subtraction is done in int so that a negative remainder can be clamped instead
            // of wrapping in the uint32_t result.
            const auto left = [&](int ink) {
                const int v = 255 - static_cast<int>(d.Sample(x, y, ink) + d.Sample(x, y, 3));
                return static_cast<uint32_t>(std::max(v, 0));
            };
            // Channels 0, 1 and 2 each come from the ink with the same index, each reduced by the
            // same K.
            ref.Pixels.push_back(PGColor(left(0), left(1), left(2)));
        }
    return ref;
}

// The name also gives the file name, name.tif. The recipe writes the uncompressed source first,
// then copies it through tiffcp with the options.
TConformanceCase tiffcp(const std::string& name, const std::string& source,
                        const std::string& options) {
    // The std::string comparison is by content. A source that does not match rgbSource's text is
    // copied from grey.tif.
    return Case(name, name + ".tif",
                source + "tiffcp " + options + " " +
                    (source == rgbSource ? "rgb.tif" : "grey.tif") + " $F",
                tifftopnm);
}

// The files group is expanded at AtSizes' default sizes. The orientation and refused groups get
// explicit lists.
std::vector<TConformanceCase> tiffCases() {
    // The second_page case in the refused group builds pages.tif with the same recipe as
    // first_page here.
    const std::vector<TConformanceCase> files = {
        // libtiff's copier: every compression the reader decodes, predictors, strips, byte order.
        tiffcp("rgb_none", rgbSource, "-c none"),
        tiffcp("rgb_packbits", rgbSource, "-c packbits"),
        tiffcp("rgb_lzw", rgbSource, "-c lzw"),
        tiffcp("rgb_lzw_predictor", rgbSource, "-c lzw:2"),
        tiffcp("rgb_zip", rgbSource, "-c zip"),
        tiffcp("rgb_zip_predictor", rgbSource, "-c zip:2"),
        tiffcp("rgb_row_strips", rgbSource, "-c none -r 1"),
        tiffcp("rgb_lzw_3_row_strips", rgbSource, "-c lzw:2 -r 3"),
        tiffcp("rgb_big_endian", rgbSource, "-B -c none"),
        tiffcp("rgb_big_endian_lzw", rgbSource, "-B -c lzw:2 -r 2"),
        tiffcp("rgb_big_endian_zip", rgbSource, "-B -c zip -r 4"),
        tiffcp("grey_packbits", greySource, "-c packbits"),
        tiffcp("grey_lzw_predictor", greySource, "-c lzw:2"),
        tiffcp("grey_zip", greySource, "-c zip -r 2"),
        // netpbm's encoder: palettes of 1, 4 and 8 bits, bilevel both ways round, grey.
        Case("netpbm_palette_8_lzw", "netpbm-palette-8.tif", "pnmtotiff -lzw c256.ppm > $F",
             tifftopnm),
        Case("netpbm_palette_4", "netpbm-palette-4.tif", "pnmtotiff -indexbits=1,2,4 c16.ppm > $F",
             tifftopnm),
        Case("netpbm_palette_1", "netpbm-palette-1.tif",
             "pnmtotiff -indexbits=1 -packbits c2.ppm > $F", tifftopnm),
        Case("netpbm_rgb_flate_predictor", "netpbm-flate.tif",
             "pnmtotiff -truecolor -flate -predictor=2 rgb.ppm > $F", tifftopnm),
        Case("netpbm_rgb_strips_of_2", "netpbm-rps2.tif",
             "pnmtotiff -truecolor -rowsperstrip=2 rgb.ppm > $F", tifftopnm),
        Case("netpbm_min_is_white", "netpbm-white.tif", "pnmtotiff -miniswhite bw.pbm > $F",
             tifftopnm),
        Case("netpbm_min_is_black", "netpbm-black.tif", "pnmtotiff -minisblack bw.pbm > $F",
             tifftopnm),
        Case("netpbm_grey", "netpbm-grey.tif", "pnmtotiff grey.pgm > $F", tifftopnm),
        Case("netpbm_grey_min_is_white", "netpbm-grey-white.tif",
             "pnmtotiff -miniswhite grey.pgm > $F", tifftopnm),
        Case("netpbm_grey_4_min_is_white", "netpbm-grey-4-white.tif",
             "pamdepth 15 grey.pgm | pnmtotiff -miniswhite > $F", tifftopnm),
        Case("netpbm_palette_4_lzw_big_endian", "netpbm-palette-4-be.tif",
             "pnmtotiff -indexbits=1,2,4 -lzw c16.ppm > p.tif\ntiffcp -B p.tif $F", tifftopnm),
        Case("netpbm_palette_2_colours_in_4_bits", "netpbm-palette-4-c2.tif",
             "pnmtotiff -indexbits=4 c2.ppm > $F", tifftopnm),
        Case("netpbm_grey_4", "netpbm-grey-4.tif", "pamdepth 15 grey.pgm | pnmtotiff > $F",
             tifftopnm),
        // ImageMagick's encoder.
        Case("im_grey_4", "im-grey-4.tif", "convert grey.pgm -depth 4 -compress none $F",
             tifftopnm),
        Case("im_grey_8_zip", "im-grey-8.tif", "convert grey.pgm -compress Zip $F", tifftopnm),
        Case("im_bilevel", "im-bilevel.tif", "convert bw.pbm -compress none $F", tifftopnm),
        Case("im_palette_8", "im-palette-8.tif", "convert c256.ppm -type Palette $F", tifftopnm),
        Case("im_palette_8_packbits", "im-palette-8-rle.tif",
             "convert c256.ppm -type Palette -compress RLE $F", tifftopnm),
        Case("im_palette_4", "im-palette-4.tif", "convert c16.ppm -type Palette -depth 4 $F",
             tifftopnm),
        Case("im_rgb_lzw", "im-rgb-lzw.tif", "convert rgb.ppm -compress LZW $F", tifftopnm),
        Case("im_associated_alpha", "im-associated.tif",
             "convert rgba.pam -define tiff:alpha=associated $F", tifftopnm),
        Case("im_alpha", "im-alpha.tif", "convert rgba.pam $F", tifftopnm,
             DeliberateDecoding("an extra sample is ignored, not composited",
                                "convert $F -alpha off -depth 8 ppm:-")),
        Case("im_cmyk", "im-cmyk.tif", "convert rgb.ppm -colorspace CMYK $F", tifftopnm,
             Deliberate("CMYK inks are subtracted, not multiplied", subtractedInks, 0,
                        "convert $F -depth 8 pam:-")),
        Case("first_page", "pages.tif",
             std::string(rgbSource) + greySource + "tiffcp rgb.tif grey.tif $F", tifftopnm),
        // Tiles of 16 x 16 in every compression the strips use, and one plane of one sample.
        tiffcp("rgb_tiled", rgbSource, "-c none -t -w 16 -l 16"),
        tiffcp("rgb_tiled_lzw_predictor", rgbSource, "-c lzw:2 -t -w 16 -l 32"),
        tiffcp("rgb_tiled_zip_big_endian", rgbSource, "-B -c zip -t -w 32 -l 16"),
        tiffcp("rgb_tiled_packbits", rgbSource, "-c packbits -t -w 16 -l 16"),
        tiffcp("grey_tiled_packbits", greySource, "-c packbits -t -w 16 -l 16"),
        tiffcp("grey_separate_planes", greySource, "-c none -p separate"),
        Case("netpbm_palette_4_tiled", "netpbm-palette-4-tiled.tif",
             "pnmtotiff -indexbits=1,2,4 c16.ppm > p.tif\ntiffcp -t -w 16 -l 16 p.tif $F",
             tifftopnm),
        Case("netpbm_bilevel_tiled_lzw", "netpbm-bilevel-tiled.tif",
             "pnmtotiff -miniswhite bw.pbm > p.tif\ntiffcp -c lzw -t -w 16 -l 16 p.tif $F",
             tifftopnm),
        // JPEG strips and tiles with shared tables: YCbCr (tifftopnm cannot show it, libtiff's
        // RGBA interface can, through the same JPEG library), RGB and grey. libtiff wants strips
        // of whole sample blocks: 16 rows for subsampled YCbCr, 8 otherwise.
        Case("rgb_jpeg", "rgb-jpeg.tif", std::string(rgbSource) + "tiffcp -c jpeg -r 16 rgb.tif $F",
             "tiff2rgba $F rgba.tif\ntifftopnm rgba.tif"),
        Case("rgb_jpeg_strips_of_48", "rgb-jpeg-r48.tif",
             std::string(rgbSource) + "tiffcp -c jpeg -r 48 rgb.tif $F",
             "tiff2rgba $F rgba.tif\ntifftopnm rgba.tif"),
        Case("rgb_jpeg_tiled", "rgb-jpeg-tiled.tif",
             std::string(rgbSource) + "tiffcp -c jpeg -t -w 16 -l 16 rgb.tif $F",
             "tiff2rgba $F rgba.tif\ntifftopnm rgba.tif"),
        tiffcp("rgb_jpeg_as_rgb", rgbSource, "-c jpeg:r -r 8"),
        tiffcp("grey_jpeg", greySource, "-c jpeg -r 24"),
        Case("fill_order_2", "fill-order-2.tif", "pnmtotiff -lsb2msb bw.pbm > $F", tifftopnm,
             DeliberateDecoding("FillOrder 2 is not read; bits are taken most significant first",
                                "cp $F stored.tif\ntiffset -s 266 1 stored.tif\n"
                                "tifftopnm stored.tif")),
    };
    // The Orientation tag, on colour and on bilevel rows (whose pixels share bytes). tifftopnm
    // turns 5 to 8 wrongly through libtiff's RGBA interface (it warns so); row by row it turns
    // them itself, as ImageMagick's -auto-orient does.
    const char* const byRow = "tifftopnm -byrow $F";
    // Orientations 2 to 8 are covered. Each value gives a colour case, copied from rgb.tif and
    // then tagged, and a bilevel case written by pnmtotiff and then tagged.
    std::vector<TConformanceCase> orientations;
    for (int o = 2; o <= 8; ++o) {
        // Tag 274 is the TIFF Orientation tag. The same command is appended to both recipes of
        // this value.
        const std::string set = "tiffset -s 274 " + std::to_string(o) + " $F";
        orientations.push_back(Case("orientation_" + std::to_string(o),
                                    "orientation-" + std::to_string(o) + ".tif",
                                    std::string(rgbSource) + "cp rgb.tif $F\n" + set, byRow));
        orientations.push_back(Case("orientation_bilevel_" + std::to_string(o),
                                    "orientation-bw-" + std::to_string(o) + ".tif",
                                    "pnmtotiff bw.pbm > $F\n" + set, byRow));
    }
    // This is also the default difference for any refused case built without one, such as
    // rgb_separate_planes.
    const TDeliberateDifference notDecoded = Refusal("a form the reader does not decode");
    // The netpbm_g3 and netpbm_g4 cases share notDecoded. The other cases name their own reason,
    // and second_page also passes frame index 1.
    const std::vector<TConformanceCase> refused = {
        Case("im_rgb_16", "rgb-16.tif", "convert rgb16.ppm -compress none $F", tifftopnm,
             Refusal("16-bit samples are not decoded")),
        Case("im_grey_2", "grey-2.tif", "convert grey.pgm -depth 2 -compress none $F", tifftopnm,
             Refusal("2-bit samples are not decoded")),
        tiffcp("rgb_separate_planes", rgbSource, "-c none -p separate"),
        Case("netpbm_g3", "g3.tif", "pnmtotiff -g3 bw.pbm > $F", tifftopnm, notDecoded),
        Case("netpbm_g4", "g4.tif", "pnmtotiff -g4 bw.pbm > $F", tifftopnm, notDecoded),
        Case("second_page", "pages.tif",
             std::string(rgbSource) + greySource + "tiffcp rgb.tif grey.tif $F",
             "tiffcp $F,1 page.tif\ntifftopnm page.tif",
             Refusal("only the first directory is read"), 1),
    };
    // The ordinary files are expanded at the default sizes and come first in the list.
    std::vector<TConformanceCase> cases = AtSizes(files);
    // In both sizes width and height are unequal, so orientations that swap them change the
    // picture's shape. A bilevel row of 17 pixels ends 1 bit into its third byte.
    for (const TConformanceCase& c : AtSizes(orientations, {{17, 5}, {3, 7}})) cases.push_back(c);
    // c is taken by value so its Difference can be filled in before the copy is stored. Refused
    // cases are made at 17 x 5 only.
    for (TConformanceCase c : AtSizes(refused, {{17, 5}})) {
        if (!c.Difference) c.Difference = notDecoded;
        cases.push_back(c);
    }
    // The suite sees the cases in this order: files, then orientations, then refusals.
    return cases;
}

} // namespace

// The cases are registered under the prefix Tiff and named by ConformanceCaseName.
INSTANTIATE_TEST_SUITE_P(Tiff, Conformance, ::testing::ValuesIn(tiffCases()), ConformanceCaseName);
