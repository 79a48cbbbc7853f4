// Decoder objects for reading parts of an image: the tile workers, the large-image controller
// and the source-cache fill each own one (through openImageDecoder) and use it from one thread at
// a time. decodeRegion reads a rectangle of the image scaled to an output size; for a small
// output of a huge image it reads a reduced level (a TIFF pyramid page, JPEG or WebP
// shrink-on-load), so its cost follows the output, not the image.
//
// A read of part of the image whose output is no larger than a tile runs on the calling thread
// alone: such reads come from a pool of workers that already keeps the cores busy, and libvips' own
// threads only add hand-overs to each. A pass over the whole image runs on libvips' threads, where
// a cancel (setCancel) reaches the work they have under way.
//
// VipsDecoder is the libvips kind; it also streams a whole image top-down in strips
// (openSequential + decodeFullByStrip) for the progressive display.
#pragma once

#include <cstdint>
#include <memory>

#include "decoder/export.h"

class TALVO_DECODER_API ImageDecoder {
 public:
  virtual ~ImageDecoder();
  // Opens the file for region reads; false when it cannot.
  virtual bool open(const wchar_t* path) = 0;
  virtual void close() = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Of the source: bits per sample and the decoder's name (as in DecodeResult).
  virtual int bitsPerSample() const = 0;
  virtual const char* name() const = 0;
  // Flags of decodeRegion. kBoxScale: each output pixel is the mean of the source pixels it
  // covers, not the smoother (and, over a large picture, costlier) resampling kernel; a hint a
  // decoder may ignore.
  static constexpr int kBoxScale = 1;
  // BGRA premultiplied pixels of the rectangle (x, y, w, h), clipped to the image, scaled to
  // outW x outH: a malloc block the caller frees with free(); null on failure. When gotW and
  // gotH are given they receive the size delivered. flags: 0 or kBoxScale; others fail.
  virtual uint8_t* decodeRegion(int x, int y, int w, int h, int outW, int outH, int* gotW, int* gotH,
                                int flags) = 0;
  // The same read into the caller's block of `capacity` bytes, rows packed at the delivered
  // width, for callers that recycle their blocks: a fresh block costs more in first touches of
  // its pages than a tile costs to decode. false on failure or when the delivered pixels would
  // not fit. This one reads through decodeRegion and copies.
  virtual bool decodeRegionInto(int x, int y, int w, int h, int outW, int outH, uint8_t* dst, uint64_t capacity,
                                int* gotW, int* gotH);

  // What a region read of a huge image costs. Pyramid: the file keeps reduced pages and a read
  // decodes only around its rectangle (a tiled pyramid TIFF). InPlace: no reduced pages, but a read
  // decodes only the file's tiles under its rectangle (a tiled TIFF of one page), so a reduced
  // read of the whole image passes over all of it while a full-resolution rectangle costs its
  // tiles alone. ShrinksOnLoad: a reduced read of the whole image costs a fraction of a full
  // decode, but a full-resolution rectangle needs the whole image decoded first (JPEG). Whole:
  // every full-resolution read needs the whole image decoded first (a TIFF in strips, with or
  // without reduced pages, PNG, ...), which the decoder does anew for each decoder object.
  enum class Access { Pyramid, InPlace, ShrinksOnLoad, Whole };
  virtual Access access() const { return Access::Whole; }
  // After open: a region read in progress gives up (null) soon after *cancel turns non-zero,
  // between the strips it computes; null stops watching. The flag outlives the decoder's reads.
  // A decoder that cannot stop midway ignores it.
  virtual void setCancel(const int* cancel) { (void)cancel; }

  ImageDecoder() = default;
  ImageDecoder(const ImageDecoder&) = delete;
  ImageDecoder& operator=(const ImageDecoder&) = delete;
};

struct VipsDecoderState;

class TALVO_DECODER_API VipsDecoder : public ImageDecoder {
 public:
  // (y, BGRA premultiplied pixels of the strip, width, rows, user pointer)
  using StripCallback = void (*)(int y, const uint8_t* pixels, int width, int height, void* user);

  VipsDecoder();
  ~VipsDecoder() override;

  bool open(const wchar_t* path) override;
  void close() override;
  int width() const override;
  int height() const override;
  int bitsPerSample() const override;
  const char* name() const override;
  uint8_t* decodeRegion(int x, int y, int w, int h, int outW, int outH, int* gotW, int* gotH,
                        int flags) override;
  bool decodeRegionInto(int x, int y, int w, int h, int outW, int outH, uint8_t* dst, uint64_t capacity, int* gotW,
                        int* gotH) override;
  Access access() const override;
  void setCancel(const int* cancel) override;

  // Opens the file for one top-down pass (decodeFullByStrip); region reads then fail. The pass
  // serves pictures too large to decode whole in one block: only their sides are bounded.
  bool openSequential(const wchar_t* path);
  // Calls `callback` on the calling thread for every strip of `rows` rows, top to bottom. A
  // raised cancel flag (setCancel) stops the pass between strips or within one: false.
  bool decodeFullByStrip(int rows, StripCallback callback, void* user);
  // The same pass into the caller's fresh mapping of `capacity` bytes (rows packed), on libvips'
  // threads, for a picture too large to decode into one block of the decoder's own; false when it
  // does not fit, fails or is cancelled.
  bool decodeFullInto(uint8_t* dst, uint64_t capacity);

  VipsDecoderState* state() { return state_; }

 private:
  VipsDecoderState* state_;  // owned
};

// A decoder for the file (libvips, Windows Imaging Component, LibRaw's embedded preview or the
// PSD composite, by content); empty when no decoder can open it.
TALVO_DECODER_API std::unique_ptr<ImageDecoder> openImageDecoder(const wchar_t* path);
