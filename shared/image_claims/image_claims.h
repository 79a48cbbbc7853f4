// Cheap checks of what an image file's header claims against what the file can hold, run before
// a system codec is handed the file. A header may claim billions of pixels in a file of a few
// bytes; codecs that trust it allocate, read or scale for what it claims (Windows Imaging
// Component's BMP reader and scaler among them), so such files are refused here first, at a cost
// of a few small reads. Windows-free: talvo-decoder and bexa-ui each compile it into themselves.
#pragma once

#include <cstddef>
#include <cstdint>

namespace image_claims {

// Random access to the file being checked.
class Reader {
 public:
  virtual ~Reader() = default;
  virtual uint64_t size() const = 0;
  // Reads exactly n bytes at offset; false on a short read or an error.
  virtual bool read(uint64_t offset, void* dst, size_t n) = 0;
};

enum class Verdict {
  Other,      // not a format checked here
  Plausible,  // nothing claimed is out of the file's reach
  Refused,    // the header claims what the file cannot hold, or cannot be read
};

// BMP: refused for a malformed info header, a side of 0 or below, more bits per pixel than 32,
// and for uncompressed rows (plain or bit fields) that do not fit between the pixel offset and
// the end of the file. Compressed rows (RLE, embedded JPEG or PNG) may legally be far smaller
// than the image; only the header is checked for them.
Verdict check_bmp(Reader& file);

// PNG: refused when IHDR is missing or malformed, or when the pixels it claims could not be
// inflated from a file of this size (deflate packs at most 1032 bytes into one). With
// `walkChunks`, also when a chunk's length runs past the end of the file (a cut file, or a length
// no encoder wrote: some readers skip such a chunk byte by byte); that costs one small read per
// chunk.
Verdict check_png(Reader& file, bool walkChunks);

// GIF: refused when a frame's LZW data, complete in the file, could not hold the pixels its
// descriptor claims (a code of at least 3 bits stands for at most 4096 pixels). A frame cut by
// the end of the file is left to the codec, which may show the frames before it.
Verdict check_gif(Reader& file);

// The check of the file's format, told by its signature; Other for every other format.
Verdict check_file(Reader& file, bool walkPngChunks);

}  // namespace image_claims
