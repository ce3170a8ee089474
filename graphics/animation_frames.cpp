/*
 * Picks the frame reader from the format the registry finds in the stream's content: GIF or WebP
 * frames, otherwise nullptr.
 */
#include "animation_frames.h"

#include "webp_frames.h"

std::shared_ptr<const TAnimationFrames> PGReadAnimationFrames(TStream& Stream) {
    const TFileFormatReader* reader = PGRegistry().FindReader(Stream, "");
    if (!reader) return nullptr;
    if (reader->Extension == "gif") return std::make_shared<const TGifFrames>(Stream);
    if (reader->Extension == "webp") return std::make_shared<const TWebPFrames>(Stream);
    return nullptr;
}
