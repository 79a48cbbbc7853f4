// An image file read whole into memory, as the stream the imaging component decodes from. A
// decoder made from a file name keeps the file open for as long as it lives, and a player keeps
// its decoder for as long as it plays: the file a view shows could then be neither deleted nor
// renamed nor replaced. Here the file is closed before anything is decoded, and the stream,
// which the decoder holds, owns the memory it reads from and never reads outside it, however far
// a codec seeks on a damaged file (memory_stream.h).
#pragma once

#include <objidl.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>

namespace ui {

// The largest file read: the largest bitmap's pixels at 8 bytes each (16384 x 16384 x 8 = 2 GiB)
// and room for headers. No picture a bitmap can show needs more.
constexpr uint64_t kMaxImageFileBytes = (uint64_t(2) << 30) + (uint64_t(1) << 20);

// The file's bytes as a stream at position 0. Null when the file cannot be opened or read, is
// empty or larger than kMaxImageFileBytes, memory is short, or its header claims what the file
// cannot hold (image_file_check.h), so the codec never sees such a file.
Microsoft::WRL::ComPtr<IStream> ReadImageFileStream(const std::wstring& path);

}  // namespace ui
