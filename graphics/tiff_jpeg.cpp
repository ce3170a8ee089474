#include "tiff_jpeg.h"

#include "jpeg_format.h"
#include "pg_messages.h"

#include <string_view>

namespace {

[[noreturn]] void jpegError(const std::string& detail) {
    throw EPGTIFFileFormatReader("TIFF (JPEG): " + detail);
}

// The library's messages come with the JPEG reader's prefix; here the TIFF one stands instead.
template <class F>
void libraryStep(F&& step) {
    try {
        step();
    } catch (const EPGJPGFileFormatReaderWriter& e) {
        std::string_view text = e.what();
        if (text.starts_with("JPG: ")) text.remove_prefix(5);
        jpegError(std::string(text));
    }
}

class TJPEGDecoder : public TTIFFRowDecoder {
public:
    explicit TJPEGDecoder(TTIFFJPEGSetup setup) : FSetup(std::move(setup)) {}

    // The block's stream must be of the block's size before the library allocates by it: a
    // small file may declare a stream of 65535 x 65535 pixels.
    void StartStrip(TTIFFStripSource& source) override {
        FReader.reset();
        libraryStep([&] {
            FReader =
                std::make_unique<TPGJPEGRowReader>(source.Stream(), FSetup.Tables, FSetup.YCbCr);
        });
        if (FReader->Width() != FSetup.BlockWidth || FReader->Height() > FSetup.BlockRows ||
            FReader->Components() != FSetup.Samples)
            jpegError(PGLangStr(msgInvalid, "size of a JPEG strip or tile"));
        libraryStep([&] { FReader->Start(); });
    }

    void DecodeRow(TTIFFStripSource&, std::span<uint8_t> row, int) override {
        libraryStep([&] { FReader->ReadRow(row.data()); });
    }

private:
    TTIFFJPEGSetup FSetup;
    std::unique_ptr<TPGJPEGRowReader> FReader;
};

} // namespace

std::unique_ptr<TTIFFRowDecoder> MakeTIFFJPEGDecoder(TTIFFJPEGSetup setup) {
    return std::make_unique<TJPEGDecoder>(std::move(setup));
}
