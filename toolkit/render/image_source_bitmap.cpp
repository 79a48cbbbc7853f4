// The factories of image sources, the file helpers they share, and the still-bitmap source.
#include "toolkit/render/image_source.h"

#include <cwctype>

#include "shared/win/unique_handle.h"

namespace ui {

// Returns the text after the last dot, lowercased character by character with towlower, or an
// empty string when there is no dot; "photo.GIF" gives "gif" and "archive.tar.SVGZ" gives "svgz".
std::wstring ExtLower(const std::wstring& path) {
  const size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos) return std::wstring();
  std::wstring ext = path.substr(dot + 1);
  for (wchar_t& c : ext) c = wchar_t(std::towlower(c));
  return ext;
}

// The whole file is returned only when it holds 1 byte to 1 GiB and a single ReadFile delivers
// every byte. A file that cannot be opened, or is empty, too large or read short, gives an empty
// string, which callers treat as failure.
std::string ReadFileUtf8(const std::wstring& path) {
  const win::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::string();
  std::string text;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart >= 1 && size.QuadPart <= 1073741824LL) {
    std::string buffer;
    // A file near the limit must not end the program when memory is short.
    try {
      buffer.resize(size_t(size.QuadPart));
    } catch (...) {
      // An empty buffer makes the check below skip the read, so the result stays empty.
      buffer.clear();
    }
    DWORD read = 0;
    if (!buffer.empty() && ReadFile(file.get(), &buffer[0], DWORD(buffer.size()), &read, nullptr) &&
        read == buffer.size()) {
      text = std::move(buffer);
    }
  }
  return text;
}

// The source is chosen by extension alone. svg and svgz go to the SVG source, anything other than
// gif goes to the still-bitmap loader, and gif goes through the renderer's combined
// image-or-animation loader.
std::unique_ptr<IImageSource> IImageSource::CreateFromFile(const std::wstring& path, Renderer& renderer) {
  const std::wstring ext = ExtLower(path);
  if (ext == L"svg" || ext == L"svgz") return CreateSvgSourceFromFile(path, renderer);
  if (ext != L"gif") return CreateBitmapSourceFromFile(path, renderer);
  // One opening for both: a file the imaging component refuses is not offered to it again.
  Renderer::LoadedImage loaded = renderer.LoadImageOrAnimation(path, true);
  // No player means the file loaded as a still image. A null bitmap here still gives a null
  // source, through CreateBitmapSourceFromBitmap.
  if (!loaded.player) return CreateBitmapSourceFromBitmap(std::move(loaded.bitmap));
  if (std::unique_ptr<IImageSource> gif = CreateGifSourceFromPlayer(std::move(loaded.player), renderer)) return gif;
  // A player whose first frame cannot be composed: the file, which the imaging component took,
  // as a still image.
  return CreateBitmapSourceFromFile(path, renderer);
}

std::unique_ptr<IImageSource> IImageSource::CreateFromBitmap(ComPtr<ID2D1Bitmap> bitmap) {
  return CreateBitmapSourceFromBitmap(std::move(bitmap));
}

std::unique_ptr<IImageSource> IImageSource::CreateFromPixels(const void* pixels, int width, int height, int stride,
                                                             Renderer& renderer) {
  return CreateBitmapSourceFromPixels(pixels, width, height, stride, renderer);
}

std::unique_ptr<IImageSource> IImageSource::CreateTiled(int width, int height, int tileSize, Renderer& renderer) {
  return CreateTiledSource(width, height, tileSize, renderer);
}

std::unique_ptr<IImageSource> CreateBitmapSourceFromBitmap(Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap) {
  // Every bitmap factory ends here, so a failed load or creation comes back as a null source and
  // never as a source without a bitmap.
  if (!bitmap) return nullptr;
  return std::make_unique<BitmapSource>(std::move(bitmap));
}

std::unique_ptr<IImageSource> CreateBitmapSourceFromPixels(const void* pixels, int width, int height, int stride,
                                                           Renderer& renderer) {
  return CreateBitmapSourceFromBitmap(renderer.CreateBitmapFromPixels(pixels, width, height, stride));
}

std::unique_ptr<IImageSource> CreateBitmapSourceFromFile(const std::wstring& path, Renderer& renderer) {
  return CreateBitmapSourceFromBitmap(renderer.LoadImageFromFile(path));
}

// Width, height and hasAlpha are set only when there is a bitmap. hasAlpha is true for
// premultiplied or straight alpha and false for any other alpha mode.
BitmapSource::BitmapSource(ComPtr<ID2D1Bitmap> b) : bitmap(std::move(b)) {
  if (!bitmap) return;
  const D2D1_SIZE_U size = bitmap->GetPixelSize();
  width = int(size.width);
  height = int(size.height);
  const D2D1_ALPHA_MODE mode = bitmap->GetPixelFormat().alphaMode;
  hasAlpha = mode == D2D1_ALPHA_MODE_PREMULTIPLIED || mode == D2D1_ALPHA_MODE_STRAIGHT;
}

void BitmapSource::Draw(Renderer& renderer, const ImageDrawContext ctx) {
  if (!bitmap) return;
  // Zoomed in, pixels stay crisp unless smoothing is on; zoomed out, always filtered.
  const bool smooth = ctx.antialias || ctx.scale < 1.0f;
  // Unturned draws go straight to the destination. DrawBitmapHQ takes the Direct2D interpolation
  // enum, and DrawBitmap takes the older bitmap interpolation enum.
  if (ctx.rotation == 0) {
    if (smooth) {
      renderer.DrawBitmapHQ(bitmap.Get(), ctx.destination, 1.0f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC);
    } else {
      renderer.DrawBitmap(bitmap.Get(), ctx.destination, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    }
    return;
  }
  // Turned draws pass the bitmap's pixel size to DrawTurned, and the lambda draws into the
  // rectangle it is handed. Both branches use DrawBitmapHQ with the same smooth choice; for
  // example, scale 0.5 without antialiasing still draws cubic.
  DrawTurned(renderer.RT(), float(width), float(height), ctx, [&](const D2D_RECT_F& at) {
    if (smooth) {
      renderer.DrawBitmapHQ(bitmap.Get(), at, 1.0f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC);
    } else {
      renderer.DrawBitmapHQ(bitmap.Get(), at, 1.0f, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    }
  });
}

}  // namespace ui
