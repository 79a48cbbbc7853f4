#include "toolkit/render/renderer.h"
