// The colour settings, shared by every decoding thread under one lock.
#include <windows.h>

#include <mutex>

#include "decoder/color.h"
#include "decoder/color_state.h"
#include "decoder/win_file.h"
#include "shared/win/unique_handle.h"

namespace {

struct ColorState {
  std::mutex mutex;
  color::Config config;
  std::string monitorProfile;
  uint32_t monitorHash = 0;
};

ColorState& state() {
  static ColorState s;
  return s;
}

uint32_t fnv1a(const void* data, size_t n, uint32_t h = 2166136261u) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

// The profile Windows assigns to the primary display, with a hash of its bytes so that a
// changed profile changes config_hash.
void find_monitor_profile(std::string* path, uint32_t* hash) {
  path->clear();
  *hash = 0;
  wchar_t name[MAX_PATH] = {};
  {
    win::UniqueWindowDc dc = win::window_dc(nullptr);
    if (!dc) return;
    DWORD size = MAX_PATH;
    if (!GetICMProfileW(dc.get(), &size, name)) return;
  }
  win::UniqueHandle file(CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return;
  LARGE_INTEGER bytes{};
  uint32_t h = 2166136261u;
  const bool good = GetFileSizeEx(file.get(), &bytes) && bytes.QuadPart > 128 && bytes.QuadPart < (64 << 20);
  if (good) {
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(file.get(), buf, sizeof buf, &got, nullptr) && got > 0) h = fnv1a(buf, got, h);
  }
  if (!good) return;
  *path = tvdec::to_utf8(name);
  *hash = h;
}

}  // namespace

namespace color {

void init() {
  std::string path;
  uint32_t hash = 0;
  find_monitor_profile(&path, &hash);
  std::lock_guard lock(state().mutex);
  state().monitorProfile = std::move(path);
  state().monitorHash = hash;
}

void set_config(const Config& config) {
  std::lock_guard lock(state().mutex);
  state().config = config;
}

Config config() {
  std::lock_guard lock(state().mutex);
  return state().config;
}

uint32_t config_hash() {
  std::lock_guard lock(state().mutex);
  const ColorState& s = state();
  const uint8_t flags[2] = {uint8_t(s.config.useImageIcc ? 1 : 0), uint8_t(s.config.useMonitorIcc ? 1 : 0)};
  uint32_t h = fnv1a(flags, sizeof flags);
  // Without a monitor profile the monitor switch changes nothing in the pixels, but the flag is
  // hashed anyway: the hash follows the settings, as cache files expect.
  if (s.config.useMonitorIcc) h = fnv1a(&s.monitorHash, sizeof s.monitorHash, h);
  return h;
}

}  // namespace color

namespace tvdec {

ColorSnapshot color_snapshot() {
  std::lock_guard lock(state().mutex);
  return {state().config, state().config.useMonitorIcc ? state().monitorProfile : std::string()};
}

}  // namespace tvdec
