#pragma once
// The frames of an animated file of any format that has them, for the compositor
// (gif_compose.h), chosen by the file's content.

#include "gif_format.h"

#include <memory>

// The frames of the GIF or WebP file from the stream's position on; nullptr for files of other
// formats. Raises the format's error for a file it cannot parse.
std::shared_ptr<const TAnimationFrames> PGReadAnimationFrames(TStream& Stream);
