#pragma once
// Helpers of the tests of the readers whose library decodes whole pictures (HEIF, AVIF, JPEG XL).

#include "test_support.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// Every pixel within tolerance levels of the reference in each channel.
inline ::testing::AssertionResult WithinLevels(const TPixelGraphic& image, const TRefImage& ref,
                                               int tolerance) {
    if (image.Width() != ref.Width || image.Height() != ref.Height)
        return ::testing::AssertionFailure() << "size " << image.Width() << "x" << image.Height()
                                             << ", expected " << ref.Width << "x" << ref.Height;
    int worst = 0, count = 0;
    for (int y = 0; y < ref.Height; ++y)
        for (int x = 0; x < ref.Width; ++x) {
            const uint32_t a = image.GetPixelColor(x, y), b = ref.At(x, y);
            const int d =
                std::max({std::abs(PGRed(a) - PGRed(b)), std::abs(PGGreen(a) - PGGreen(b)),
                          std::abs(PGBlue(a) - PGBlue(b))});
            worst = std::max(worst, d);
            count += d > tolerance;
        }
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << count << " pixels differ by more than " << tolerance << " (largest " << worst << ")";
}

// The file's bytes cut to the given share of its length.
inline std::vector<uint8_t> CutTo(const std::filesystem::path& file, double share) {
    std::vector<uint8_t> bytes = ReadFileBytes(file);
    bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * share));
    return bytes;
}

// The pgtool command line for the arguments, its error output dropped.
inline std::string Pgtool(const std::string& arguments) {
    return std::string(GLIMMET_PGTOOL) + " " + arguments + " 2>/dev/null";
}
