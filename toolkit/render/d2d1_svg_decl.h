// Declarations that mingw-w64's headers lack: ID2D1DeviceContext5, the device context that reads
// and draws SVG documents (Windows 10 1703 and later). Only its identity is declared here; the
// toolkit asks for it with QueryInterface and goes its own way when the system says no (Wine 8
// does).
#pragma once

#include <d2d1_1.h>

struct ID2D1DeviceContext5;
__CRT_UUID_DECL(ID2D1DeviceContext5, 0x7836d248, 0x68cc, 0x4df6, 0xb9, 0xe8, 0xde, 0x99, 0x1b, 0xf6, 0x2e, 0xb7)
// Methods of the interfaces between ID2D1DeviceContext and ID2D1DeviceContext5 are not declared
// yet; nothing calls them.
struct ID2D1DeviceContext5 : public ID2D1DeviceContext {};
