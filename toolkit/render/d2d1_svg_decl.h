// Declarations that mingw-w64's headers lack: ID2D1DeviceContext5, the device context that reads
// and draws SVG documents (Windows 10 1703 and later), and the two SVG interfaces the image
// sources use. The toolkit asks for the context with QueryInterface and goes its own way when the
// system says no (Wine 8 does).
//
// Only the slot order matters for the methods nobody calls: they are declared with placeholder
// parameters so the methods that are called land in the right vtable slots. Where an interface
// declares several virtual overloads of one name, the Microsoft compiler lays them out in reverse
// declaration order; they are written here in that laid-out order, because GCC keeps the order
// as written.
#pragma once

#include <d2d1_1.h>
#include <objidl.h>

enum D2D1_SVG_ATTRIBUTE_POD_TYPE_ {
  D2D1_SVG_ATTRIBUTE_POD_TYPE_VIEWBOX_ = 12,
  D2D1_SVG_ATTRIBUTE_POD_TYPE_LENGTH_ = 13,
};
enum D2D1_SVG_ATTRIBUTE_STRING_TYPE_ { D2D1_SVG_ATTRIBUTE_STRING_TYPE_SVG_ = 0 };

struct D2D1_SVG_VIEWBOX_ {
  FLOAT x, y, width, height;
};
struct D2D1_SVG_LENGTH_ {
  FLOAT value;
  UINT32 units;  // 0 number, 1 percentage
};

struct ID2D1SvgElement;
struct ID2D1SvgDocument;

struct ID2D1SvgElement : public ID2D1Resource {
  STDMETHOD_(void, GetDocument)(void**) PURE;
  STDMETHOD(GetTagName)(void*, UINT32) PURE;
  STDMETHOD_(UINT32, GetTagNameLength)() PURE;
  STDMETHOD_(BOOL, IsTextContent)() PURE;
  STDMETHOD_(void, GetParent)(void**) PURE;
  STDMETHOD_(BOOL, HasChildren)() PURE;
  STDMETHOD_(void, GetFirstChild)(void**) PURE;
  STDMETHOD_(void, GetLastChild)(void**) PURE;
  STDMETHOD(GetPreviousChild)(void*, void**) PURE;
  STDMETHOD(GetNextChild)(void*, void**) PURE;
  STDMETHOD(InsertChildBefore)(void*, void*) PURE;
  STDMETHOD(AppendChild)(void*) PURE;
  STDMETHOD(ReplaceChild)(void*, void*) PURE;
  STDMETHOD(RemoveChild)(void*) PURE;
  STDMETHOD(CreateChild)(PCWSTR, void**) PURE;
  STDMETHOD_(BOOL, IsAttributeSpecified)(PCWSTR, BOOL*) PURE;
  STDMETHOD_(UINT32, GetSpecifiedAttributeCount)() PURE;
  STDMETHOD(GetSpecifiedAttributeName)(UINT32, void*, UINT32, BOOL*) PURE;
  STDMETHOD(GetSpecifiedAttributeNameLength)(UINT32, UINT32*, BOOL*) PURE;
  STDMETHOD(RemoveAttribute)(PCWSTR) PURE;
  STDMETHOD(SetTextValue)(PCWSTR, UINT32) PURE;
  STDMETHOD(GetTextValue)(void*, UINT32) PURE;
  STDMETHOD_(UINT32, GetTextValueLength)() PURE;
  // Overloads, in the Microsoft compiler's reversed order.
  STDMETHOD(SetAttributeValueString)(PCWSTR, D2D1_SVG_ATTRIBUTE_STRING_TYPE_, PCWSTR) PURE;
  STDMETHOD(SetAttributeValuePod)(PCWSTR, D2D1_SVG_ATTRIBUTE_POD_TYPE_, const void*, UINT32) PURE;
  STDMETHOD(SetAttributeValueObject)(PCWSTR, void*) PURE;
  STDMETHOD(GetAttributeValueString)(PCWSTR, D2D1_SVG_ATTRIBUTE_STRING_TYPE_, PWSTR, UINT32) PURE;
  STDMETHOD(GetAttributeValuePod)(PCWSTR, D2D1_SVG_ATTRIBUTE_POD_TYPE_, void*, UINT32) PURE;
  STDMETHOD(GetAttributeValueObject)(PCWSTR, REFIID, void**) PURE;
  STDMETHOD(GetAttributeValueLength)(PCWSTR, D2D1_SVG_ATTRIBUTE_STRING_TYPE_, UINT32*) PURE;
};

struct ID2D1SvgDocument : public ID2D1Resource {
  STDMETHOD(SetViewportSize)(D2D1_SIZE_F) PURE;
  // Returns a structure: never called, so its return convention does not matter here.
  STDMETHOD_(void, GetViewportSizePlaceholder)() PURE;
  STDMETHOD(SetRoot)(ID2D1SvgElement*) PURE;
  STDMETHOD_(void, GetRoot)(ID2D1SvgElement**) PURE;
  STDMETHOD(FindElementById)(PCWSTR, ID2D1SvgElement**) PURE;
  STDMETHOD(Serialize)(IStream*, ID2D1SvgElement*) PURE;
  STDMETHOD(Deserialize)(IStream*, ID2D1SvgElement**) PURE;
  STDMETHOD(CreatePaint)(UINT32, const void*, PCWSTR, void**) PURE;
  STDMETHOD(CreateStrokeDashArray)(const void*, UINT32, void**) PURE;
  STDMETHOD(CreatePointCollection)(const void*, UINT32, void**) PURE;
  STDMETHOD(CreatePathData)(const FLOAT*, UINT32, const void*, UINT32, void**) PURE;
};

struct ID2D1DeviceContext1_ : public ID2D1DeviceContext {
  STDMETHOD(CreateFilledGeometryRealization)(void*, FLOAT, void**) PURE;
  STDMETHOD(CreateStrokedGeometryRealization)(void*, FLOAT, FLOAT, void*, void**) PURE;
  STDMETHOD_(void, DrawGeometryRealization)(void*, void*) PURE;
};

struct ID2D1DeviceContext2_ : public ID2D1DeviceContext1_ {
  STDMETHOD(CreateInk)(const void*, void**) PURE;
  STDMETHOD(CreateInkStyle)(const void*, void**) PURE;
  STDMETHOD(CreateGradientMesh)(const void*, UINT32, void**) PURE;
  STDMETHOD(CreateImageSourceFromWic)(void*, UINT32, UINT32, void**) PURE;
  STDMETHOD(CreateLookupTable3D)(UINT32, const UINT32*, const BYTE*, UINT32, const UINT32*, void**) PURE;
  STDMETHOD(CreateImageSourceFromDxgi)(void**, UINT32, UINT32, UINT32, void**) PURE;
  STDMETHOD(GetGradientMeshWorldBounds)(void*, D2D1_RECT_F*) PURE;
  STDMETHOD_(void, DrawInk)(void*, void*, void*) PURE;
  STDMETHOD_(void, DrawGradientMesh)(void*) PURE;
  STDMETHOD_(void, DrawGdiMetafileRect)(void*, const D2D1_RECT_F*, const D2D1_RECT_F*) PURE;
  STDMETHOD(CreateTransformedImageSource)(void*, const void*, void**) PURE;
};

struct ID2D1DeviceContext3_ : public ID2D1DeviceContext2_ {
  STDMETHOD(CreateSpriteBatch)(void**) PURE;
  STDMETHOD_(void, DrawSpriteBatch)(void*, UINT32, UINT32, void*, UINT32, UINT32) PURE;
};

struct ID2D1DeviceContext4_ : public ID2D1DeviceContext3_ {
  STDMETHOD(CreateSvgGlyphStyle)(void**) PURE;
  STDMETHOD_(void, DrawTextWithGlyphStyle)(const WCHAR*, UINT32, void*, const D2D1_RECT_F*, void*, void*, UINT32,
                                           UINT32, UINT32) PURE;
  STDMETHOD_(void, DrawTextLayoutWithGlyphStyle)(D2D1_POINT_2F, void*, void*, void*, UINT32, UINT32) PURE;
  STDMETHOD_(void, DrawColorBitmapGlyphRun)(UINT32, D2D1_POINT_2F, const void*, UINT32, UINT32) PURE;
  STDMETHOD_(void, DrawSvgGlyphRun)(D2D1_POINT_2F, const void*, void*, void*, UINT32, UINT32) PURE;
  STDMETHOD(GetColorBitmapGlyphImage)(UINT32, D2D1_POINT_2F, void*, FLOAT, UINT16, BOOL, const void*, FLOAT, FLOAT,
                                      void*, void**) PURE;
  STDMETHOD(GetSvgGlyphImage)(D2D1_POINT_2F, void*, FLOAT, UINT16, BOOL, const void*, void*, void*, UINT32, void*,
                              void**) PURE;
};

struct ID2D1DeviceContext5;
__CRT_UUID_DECL(ID2D1DeviceContext5, 0x7836d248, 0x68cc, 0x4df6, 0xb9, 0xe8, 0xde, 0x99, 0x1b, 0xf6, 0x2e, 0xb7)
struct ID2D1DeviceContext5 : public ID2D1DeviceContext4_ {
  STDMETHOD(CreateSvgDocument)(IStream* inputXmlStream, D2D1_SIZE_F viewportSize, ID2D1SvgDocument** document) PURE;
  STDMETHOD_(void, DrawSvgDocument)(ID2D1SvgDocument* document) PURE;
  STDMETHOD(CreateColorContextFromDxgiColorSpace)(UINT32, void**) PURE;
  STDMETHOD(CreateColorContextFromSimpleColorProfile)(const void*, void**) PURE;
};
