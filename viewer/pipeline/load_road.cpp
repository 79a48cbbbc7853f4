#include "viewer/pipeline/load_road.h"

#include "viewer/app/file_list.h"

// Placeholder until the load road is written.
void load_current() {}

void open_path(const wchar_t* path) {
  g_file_list.open(path);
  load_current();
}

void cancel_loads_for_exit() {}
