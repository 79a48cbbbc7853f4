// The colour settings of talvo-decoder: whether decodes honour an image's embedded ICC profile
// and whether they convert to the primary monitor's profile. Set once at start-up (init, then
// set_config) and again when the user switches either; decodes started afterwards follow them.
// config_hash changes with the settings, so cached pixels made under other settings are known.
#pragma once

#include <cstdint>

#include "decoder/export.h"

namespace color {

struct Config {
  bool useImageIcc = true;
  bool useMonitorIcc = false;
};

// Reads the primary monitor's profile; calling it again refreshes it.
TALVO_DECODER_API void init();
TALVO_DECODER_API void set_config(const Config& config);
TALVO_DECODER_API Config config();
TALVO_DECODER_API uint32_t config_hash();

}  // namespace color
