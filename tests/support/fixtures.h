// Test fixtures made on the fly: a synthetic DNG, JPEGs and PNGs encoded through WIC, an EXIF block, and
// a temporary folder that removes itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A DNG with a 16-bit RGGB raw image (width x height, in a SubIFD) and an 8-bit RGB thumbnail
// (thumbWidth x thumbHeight, in IFD0), made "SynthCam" "Synth One".
std::vector<uint8_t> MakeDng(int width = 256, int height = 192, int thumbWidth = 64, int thumbHeight = 48);

// A DNG whose one directory holds a 12-bit RGGB raw image (width x height) coded as lossless JPEG,
// without any embedded preview. Undamaged, every coded difference is 0 and the image a plain grey.
// Damaged, every difference takes its sample far outside the 12 bits, as in a file whose raw data
// is corrupt: LibRaw still decodes it, reporting a data error ("data corrupted at ...").
std::vector<uint8_t> MakeLosslessDng(bool damaged, int width = 256, int height = 192);

// Top-down BGRA pixels of a smooth gradient, so lossy codecs have something regular to keep.
std::vector<uint8_t> GradientBgra(int width, int height);

// Opaque top-down BGRA pixels of one colour.
std::vector<uint8_t> SolidBgra(int width, int height, uint8_t b, uint8_t g, uint8_t r);

// Encodes top-down BGRA pixels as a baseline JPEG through WIC; empty on failure.
std::vector<uint8_t> EncodeJpegWic(const std::vector<uint8_t>& bgra, int width, int height);

// Encodes top-down straight-alpha BGRA pixels as a 32-bit PNG through WIC; empty on failure.
std::vector<uint8_t> EncodePngWic(const std::vector<uint8_t>& bgra, int width, int height);

// Straight-alpha BGRA pixels of an image file (a screenshot) read through WIC, rows top-down;
// empty on failure.
std::vector<uint8_t> ReadPngBgra(const std::wstring& path, int* width, int* height);

// An APP1 "Exif" segment holding IFD0 with Make, Model and Orientation, ready to follow SOI.
std::vector<uint8_t> MakeExifApp1(const std::string& make, const std::string& model, uint16_t orientation);

// Inserts an APP segment right after the JPEG's SOI marker.
std::vector<uint8_t> InsertAfterSoi(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& segment);

// A strip TIFF of `ifds` directories, each an 8 x 8 RGB image, whose last directory links back
// to directory `loopTo` (a directory chain without end, as damaged files have); -1 ends it.
std::vector<uint8_t> MakeTiffChain(int ifds, int loopTo);

// The PNG with one more chunk right after IHDR whose length field says `claimedLength` while
// `payload` is all the file holds of it (a CRC follows only when the two agree).
std::vector<uint8_t> InsertPngChunk(const std::vector<uint8_t>& png, const char* type, uint32_t claimedLength,
                                    const std::vector<uint8_t>& payload);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::wstring& Path() const { return path_; }
  // Writes `bytes` to a file of this folder and returns its full path (empty on failure).
  std::wstring Write(const std::wstring& name, const std::vector<uint8_t>& bytes) const;

 private:
  std::wstring path_;
};

}  // namespace testsupport
