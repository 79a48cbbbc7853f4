// The whole-file decode the load road and the background worker call: tv_decode_file, unless a
// test put a stand-in decoder in its place (to hold a decode open, count decodes, or see the
// cancel value change while it runs). Set it only while no load runs.
#pragma once

struct DecodeResult;

using DecodeFileFn = int (*)(const wchar_t* path, DecodeResult* result, const int* cancel);

// Null restores tv_decode_file.
void set_decode_file_function(DecodeFileFn fn);
DecodeFileFn decode_file_function();
