#pragma once
// The rows of a plain PNG: 8-bit grey or RGB, not interlaced, its image data in IDAT chunks
// that run up to an empty IEND. Most photos and screenshots people keep are such files, and
// inflating their data is most of a load; this path inflates it with a faster inflater than the
// one the PNG library is built on and undoes the row filters itself. The chunks before the image
// data stay with the library, and so does any file that is not plain.

#include "pg_stream.h"
#include "row_sink.h"

enum class TPngPlainRows {
    NotTaken, // not a plain file: the stream stands where it stood
    Done,     // every row, and the IEND chunk
    Stopped,  // a progress handler asked to stop: the rows read are in the sink
    Failed,   // damaged data: the caller reads the file again through the library
};

// The stream stands just past the header of the first IDAT chunk, where the library stops once
// it has read the chunks before the image data. Channels is 1 (grey) or 3 (RGB, stored blue
// first); the sink is sized for the picture.
TPngPlainRows PGReadPlainPngRows(TStream& stream, TPGRowSink& sink, int channels);
