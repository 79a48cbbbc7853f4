#include "viewer/pipeline/background_load.h"

// Placeholder until the background worker is written.
void on_bg_decode_message() {}
