#pragma once
// The commands of pgtool, shared by its two programs: pgtool itself, which links no Qt, so a
// photo converts without loading Qt's libraries, and pgtool_metafiles, which adds the metafile
// readers (they draw through Qt) and is what pgtool runs for the files they take.

#include "format_registry.h"

#include <functional>
#include <string>
#include <vector>

// Prints the usage and answers the exit status for it.
int PGToolUsage();

// `pgtool COMMAND ARGS...`; answers the exit status.
int RunPGToolCommand(const std::string& command, const std::vector<std::string>& args);

// Whether any of args names a regular file whose reader is a wanted one; other arguments
// (options, their values, files still to be written) are passed over.
bool NamesFileReadBy(const std::vector<std::string>& args,
                     const std::function<bool(const TFileFormatReader&)>& wanted);
