// Export and calling conventions of bexa-ui. BEXA_API marks what the DLL exports: the flat
// functions (C names, no mangling) and the few classes the programs use directly.
#pragma once

#if !defined(_WIN32)
// The Windows-free modules also build natively for the sanitizer tests, where nothing is exported.
#define BEXA_API
#elif defined(BEXA_BUILDING_DLL)
#define BEXA_API __declspec(dllexport)
#else
#define BEXA_API __declspec(dllimport)
#endif

#ifdef __cplusplus
#define BEXA_EXTERN_C extern "C"
#else
#define BEXA_EXTERN_C
#endif

#define BEXA_FLAT BEXA_EXTERN_C BEXA_API
