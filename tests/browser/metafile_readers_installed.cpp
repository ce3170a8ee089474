// The program installs the metafile readers, which draw with Qt, before anything uses the
// registry; the window tests see the registry the program sees.

#include "metafile_readers.h"

namespace {

const bool installed = [] {
    InstallMetafileReaders();
    return true;
}();

} // namespace
