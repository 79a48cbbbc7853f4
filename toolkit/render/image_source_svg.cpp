// The SVG sources: documents drawn by Direct2D's own SVG support where the system has it, and,
// where it does not (Wine 8, Windows before 10 1703), whole files drawn by the toolkit's icon
// renderer in black.
#include <shlwapi.h>

#include "toolkit/render/image_source.h"

namespace ui {

namespace {

// Sizes are truncated; a value no int can hold is held to the largest, and one that is not a
// number gives 0.
int TruncatedSize(float value) {
  if (!(value > 0)) return 0;
  return value >= 2147483647.0f ? 2147483647 : int(value);
}

// The root's size: its view box when that has area, else its width and height where each reads
// above 0, else 1024 (units are not considered).
void ReadRootSize(ID2D1SvgDocument* document, int& width, int& height) {
  float w = 1024.0f, h = 1024.0f;
  Microsoft::WRL::ComPtr<ID2D1SvgElement> root;
  document->GetRoot(&root);
  if (root) {
    D2D1_SVG_VIEWBOX_ box{};
    if (SUCCEEDED(root->GetAttributeValuePod(L"viewBox", D2D1_SVG_ATTRIBUTE_POD_TYPE_VIEWBOX_, &box, sizeof box)) &&
        box.width > 0 && box.height > 0) {
      w = box.width;
      h = box.height;
    } else {
      D2D1_SVG_LENGTH_ length{};
      if (SUCCEEDED(root->GetAttributeValuePod(L"width", D2D1_SVG_ATTRIBUTE_POD_TYPE_LENGTH_, &length,
                                               sizeof length)) &&
          length.value > 0) {
        w = length.value;
      }
      length = {};
      if (SUCCEEDED(root->GetAttributeValuePod(L"height", D2D1_SVG_ATTRIBUTE_POD_TYPE_LENGTH_, &length,
                                               sizeof length)) &&
          length.value > 0) {
        h = length.value;
      }
    }
  }
  width = TruncatedSize(w);
  height = TruncatedSize(h);
}

std::unique_ptr<IImageSource> CreateNative(const std::wstring& path, ID2D1DeviceContext5* context) {
  Microsoft::WRL::ComPtr<IStream> stream;
  if (FAILED(SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, FILE_ATTRIBUTE_NORMAL, FALSE,
                                    nullptr, &stream)) ||
      !stream) {
    return nullptr;
  }
  Microsoft::WRL::ComPtr<ID2D1SvgDocument> document;
  if (FAILED(context->CreateSvgDocument(stream.Get(), D2D1::SizeF(1024, 1024), &document)) || !document) {
    return nullptr;
  }
  int width = 1024, height = 1024;
  ReadRootSize(document.Get(), width, height);
  return std::make_unique<SvgSourceNative>(std::move(document), width, height);
}

}  // namespace

std::unique_ptr<IImageSource> CreateSvgSourceFromFile(const std::wstring& path, Renderer& renderer) {
  if (ID2D1DeviceContext5* context = renderer.RT5()) {
    if (std::unique_ptr<IImageSource> native = CreateNative(path, context)) return native;
  }
  const std::string text = ReadFileUtf8(path);
  if (text.empty()) return nullptr;
  SvgIcon icon = renderer.ParseSvgIcon(text);
  if (!icon.valid) return nullptr;
  return std::make_unique<SvgSourceFallback>(std::move(icon));
}

SvgSourceNative::SvgSourceNative(ComPtr<ID2D1SvgDocument> d, int w, int h)
    : document(std::move(d)), width(w), height(h) {}

void SvgSourceNative::Draw(Renderer& renderer, const ImageDrawContext ctx) {
  ID2D1DeviceContext5* context = renderer.RT5();
  const D2D_RECT_F& d = ctx.destination;
  if (!context || !document || d.right - d.left <= 0 || d.bottom - d.top <= 0 || width < 1 || height < 1) return;
  document->SetViewportSize(D2D1::SizeF(float(width), float(height)));
  if (ctx.rotation != 0) {
    DrawTurned(context, float(width), float(height), ctx,
               [&](const D2D_RECT_F&) { context->DrawSvgDocument(document.Get()); });
    return;
  }
  D2D1::Matrix3x2F saved;
  context->GetTransform(&saved);
  context->SetTransform(D2D1::Matrix3x2F::Scale((d.right - d.left) / float(width), (d.bottom - d.top) / float(height)) *
                        D2D1::Matrix3x2F::Translation(d.left, d.top) * saved);
  context->DrawSvgDocument(document.Get());
  context->SetTransform(saved);
}

SvgSourceFallback::SvgSourceFallback(SvgIcon i) : icon(std::move(i)) {
  width = TruncatedSize(icon.viewBoxWidth);
  height = TruncatedSize(icon.viewBoxHeight);
}

void SvgSourceFallback::Draw(Renderer& renderer, const ImageDrawContext ctx) {
  renderer.DrawSvgIcon(icon, ctx.destination, D2D1::ColorF(0, 0, 0, 1));
}

}  // namespace ui
