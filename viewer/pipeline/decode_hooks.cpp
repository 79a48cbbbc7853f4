/*
 * Keeps the decoder chosen by tests in one atomic slot; an empty slot falls back to
 * tv_decode_file.
 */
#include "viewer/pipeline/decode_hooks.h"

#include <atomic>

#include "decoder/talvo_decoder.h"

namespace {
std::atomic<DecodeFileFn> g_decode{nullptr};
}

void set_decode_file_function(DecodeFileFn fn) { g_decode.store(fn); }

DecodeFileFn decode_file_function() {
  DecodeFileFn fn = g_decode.load();
  return fn ? fn : &tv_decode_file;
}
