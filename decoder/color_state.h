// What a decode needs of the colour settings: a consistent snapshot taken when it starts.
#pragma once

#include <string>

#include "decoder/color.h"

namespace tvdec {

struct ColorSnapshot {
  color::Config config;
  std::string monitorProfile;  // UTF-8 path of the monitor's profile; empty when none was found
};

ColorSnapshot color_snapshot();

}  // namespace tvdec
