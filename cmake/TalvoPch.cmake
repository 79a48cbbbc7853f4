# Precompiled headers: the system and runtime headers nearly every file of a target reads, parsed
# once per target instead of once per file. TALVO_PCH=OFF builds without them (to check that every
# file includes what it uses; the native sanitizer build never uses them).
option(TALVO_PCH "Use precompiled headers" ON)

set(TALVO_PCH_SYSTEM <windows.h> <d2d1_1.h> <dwrite.h> <wincodec.h> <wrl/client.h>
    <algorithm> <cmath> <cstdint> <cstring> <functional> <memory> <string> <vector>)

function(talvo_use_pch target)
  if(TALVO_PCH)
    target_precompile_headers(${target} PRIVATE ${TALVO_PCH_SYSTEM} ${ARGN})
  endif()
endfunction()
