// pgtool: the image library from the shell; see pgtool_commands.cpp for the commands.
// Qt's libraries would cost the process about 10 MB before it reads a byte, so this program
// links none: a command that names a metafile is run by pgtool_metafiles, from the same folder.

#include "metafile_header.h"
#include "pgtool_commands.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <unistd.h>

namespace {

// Takes the files the metafile readers take, in the place the registry gives those readers, so
// exactly those files are handed on. Never reads them: the process is replaced first.
class TMetafileHandOff final : public TFileFormatReader {
public:
    TMetafileHandOff(std::string extension, TMetafileKind kind)
        : TFileFormatReader("TMetafileHandOff", std::move(extension), "Metafile", true),
          FKind(kind) {}
    bool IsFormat(const TPGHeader& Header) const override {
        return FKind == TMetafileKind::WMF ? IsWMFSignature(Header) : IsEMFSignature(Header);
    }
    void ReadImage(TStream&, TPixelGraphic&, int) const override { refuse(); }
    void GetInfo(TStream&, int, TPGImageInfo&) const override { refuse(); }

private:
    [[noreturn]] static void refuse() {
        throw EPGUnknownFileFormat("metafiles are played by pgtool_metafiles");
    }
    TMetafileKind FKind;
};

void registerHandOffs(TPGRegistry& registry) {
    registry.AddReader(std::make_unique<TMetafileHandOff>("wmf", TMetafileKind::WMF));
    registry.AddReader(std::make_unique<TMetafileHandOff>("emf", TMetafileKind::EMF));
}

int handOff(char** argv) {
    std::error_code unknown; // without /proc the name alone is tried, and the error shows it
    const std::filesystem::path program =
        std::filesystem::read_symlink("/proc/self/exe", unknown).parent_path() / "pgtool_metafiles";
    ::execv(program.c_str(), argv);
    std::cerr << "pgtool: " << program.string() << ": " << std::strerror(errno) << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return PGToolUsage();
    AddFormatRegistration(registerHandOffs);
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (NamesFileReadBy(args, [](const TFileFormatReader& reader) {
            return dynamic_cast<const TMetafileHandOff*>(&reader) != nullptr;
        }))
        return handOff(argv);
    return RunPGToolCommand(argv[1], args);
}
