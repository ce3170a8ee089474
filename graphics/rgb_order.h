#pragma once
// Files keep 24-bit pixels red first, pictures blue first: the same swap converts either way.

#include <cstddef>
#include <cstdint>

// Swaps the first and third byte of each 3-byte pixel from src into dst; src may be dst.
void PGSwapRedBlue(const uint8_t* src, uint8_t* dst, size_t pixels);
