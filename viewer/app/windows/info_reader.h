// The information window's reader: `read_image_info` gathers the fields of one file on a worker
// thread (attributes, then EXIF through Exiv2 from an in-memory copy of the file, then LibRaw for
// camera RAW files) and publishes them in the one shared `InfoResult`.
//
// Every read is tied to the request that started it: `info_begin_request` hands out a new request
// number and makes every earlier one stale; a reader publishes only while its request is still
// the newest, so an abandoned reader runs to its end and stores nothing.
//
// Threads: `info_begin_request`, `info_take_result` and `info_result_done` on the UI thread;
// `read_image_info` on its own thread.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/app/windows/info_fields.h"
#include "viewer/pipeline/file_holds.h"

struct InfoTexts {
  std::wstring field[kInfoFieldCount];
};

// A new request: earlier readers become stale and the done flag is cleared. Returns its number.
uint32_t info_begin_request();
// True once the newest request's reader has published.
bool info_result_done();
// The published texts (under the result's lock).
InfoTexts info_take_result();

// UTF-8 to UTF-16 (malformed bytes become U+FFFD); any thread.
std::wstring utf8_to_wide(const std::string& text);

// The fields of the file; no publishing (tests call it directly).
InfoTexts collect_image_info(const std::wstring& path);
// Thread body: collects, then publishes when `request` is still the newest. `hold` is the file's
// hold (file_holds.h), taken by the starter before the thread starts; dropped once the file is read.
void read_image_info(std::wstring path, uint32_t request, FileHold hold);
