// pgtool_metafiles: pgtool with the metafile readers, which draw through Qt. pgtool runs it for
// the commands that name a metafile; it takes every command pgtool takes.

#include "metafile_readers.h"
#include "pgtool_commands.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <optional>

int main(int argc, char** argv) {
    if (argc < 2) return PGToolUsage();
    InstallMetafileReaders();
    const std::vector<std::string> args(argv + 2, argv + argc);
    // Starting Qt costs more than converting a small picture; only metafile text needs it
    // (fonts). The application runs without a display, its runtime folder a private one rather
    // than a fixed name under /tmp.
    std::optional<QTemporaryDir> runtime;
    int qtArgc = 1;
    std::optional<QGuiApplication> application;
    if (NamesFileReadBy(args, [](const TFileFormatReader& reader) {
            return dynamic_cast<const TMetafileReader*>(&reader) != nullptr;
        })) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") && runtime.emplace().isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
        application.emplace(qtArgc, argv);
    }
    return RunPGToolCommand(argv[1], args);
}
