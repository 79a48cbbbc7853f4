// The export marker of talvo-decoder. The DLL's own sources define TALVO_DECODER_BUILDING_DLL
// (decoder/CMakeLists.txt); every other program sees imports.
#pragma once

#if defined(TALVO_DECODER_BUILDING_DLL)
#define TALVO_DECODER_API __declspec(dllexport)
#else
#define TALVO_DECODER_API __declspec(dllimport)
#endif
