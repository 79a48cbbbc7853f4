// The EXIF turn the image view applies to a file. One owner per turn: the decoder returns JPEG
// pixels as stored (its result's rotation repeats this same turn) and turns every other format
// upright itself, so only JPEG files get a turn here, read from their EXIF orientation. The
// cache keeps JPEG pixels as stored too, so the turn is the same on every road.
//
// The orientation is read with Exiv2 from the head of the file: Windows Imaging Component's
// metadata query finds no orientation in JPEG files under Wine, and Exiv2 reads it alike on both.
// Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// 0, 90, 180 or 270 clockwise; 0 for every failure, every non-JPEG file, and mirrored or
// unknown orientations.
int exif_rotation(const wchar_t* path);
// The same for JPEG bytes in memory (a head of the file is enough).
int exif_rotation_of_jpeg(const uint8_t* bytes, size_t size);
