// The load records: the DecodePathRecord, describing how the last image was loaded (road,
// timings, sizes, flags), and the PerfRecord, holding the start-up figures and the last load's
// timings. The pipeline fills the first through decode_path_begin / decode_path_end and by
// writing the remaining fields directly while it loads; the pipe commands, the debug report and
// the information window read both.
//
// UI thread only: the records are plain globals with no lock.
#pragma once

#include <cstdint>
#include <string>

struct DecodePathRecord {
  wchar_t path[260];  // at most 259 units and a terminator
  char method[64];    // name of the road that delivered the image
  double decodeMs;
  double uiMs;
  int32_t width;  // as shown
  int32_t height;
  int32_t origWidth;  // of the source
  int32_t origHeight;
  bool cacheHit;
  bool tiled;
  bool ok;
  uint32_t startTick;  // GetTickCount when the load began
  int32_t bitsPerSample;
  int32_t channels;
  char colourModel[16];
};

struct PerfRecord {
  double startup;  // ms from the built widgets to the shown first image; 0 without a file
  double prepareRt;
  double openFile;
  double showImmediate;
  double lastDecode;
  double lastUi;
  uint32_t lastUpdateTick;
};

// Clears the whole record, copies the path (cut to 259 units; null leaves it empty) and sets the
// start tick.
void decode_path_begin(const wchar_t* path);

// Records how a load ended: method (cut to 63 bytes), times, shown size and success (its low
// byte), and the last-load figures of the PerfRecord. The other fields are left as they are.
void decode_path_end(const char* method, double decode_ms, double ui_ms, int width, int height, int ok);

// The start-up figures, once after a start with a file.
void perf_record_startup(double startup, double prepare_rt, double open_file, double show_immediate);

DecodePathRecord& decode_path_record();
PerfRecord& perf_record();

// The report lines of the records as they stand (the path converted to UTF-8).
std::string decode_path_report();
std::string perf_report();
