// LibRaw's class as talvo-decoder.dll exports it (construction, open_file, the fields of the
// opened image, recycle, destruction), for the information window. Include this header instead
// of <libraw/libraw.h> in a program that links talvo-decoder and not LibRaw itself: it declares
// the class as imported, so every call goes into the DLL's copy.
#pragma once

#if defined(TALVO_DECODER_BUILDING_DLL)
#error "the decoder's own sources use LibRaw directly"
#endif
#undef LIBRAW_NODLL
#undef LIBRAW_BUILDLIB
#ifndef LIBRAW_WIN32_UNICODEPATHS
#define LIBRAW_WIN32_UNICODEPATHS
#endif
#include <libraw/libraw.h>
