// Which files the viewer's own threads hold open: the first read of a large picture and its whole
// decode, the tile readers, the minimap's picture builder, the information window's reader. The
// shell cannot move a file that is open, so a delete first asks those threads to stop and then
// waits, without blocking the window, until no hold on the file is left.
//
// A reading thread's hold is taken by whoever starts the thread, before it starts, and moved into
// it; the thread drops it after it has closed the file. So a delete that comes between a thread's
// start and its first step sees the hold and waits, and the thread, which looks at its stop before
// it opens anything, lets go without opening the file. Windows-free; any thread.
#pragma once

#include <string>

class FileHold {
 public:
  FileHold() = default;
  explicit FileHold(const std::wstring& path);
  ~FileHold() { release(); }
  FileHold(FileHold&& other) noexcept : path_(std::move(other.path_)), held_(other.held_) { other.held_ = false; }
  FileHold& operator=(FileHold&& other) noexcept;
  FileHold(const FileHold&) = delete;
  FileHold& operator=(const FileHold&) = delete;

  void release();
  bool held() const { return held_; }

 private:
  std::wstring path_;  // as folded for comparison
  bool held_ = false;
};

// Holds on `path` (compared without regard to case, as the file system does).
int file_hold_count(const std::wstring& path);

// The threads that read a file for the viewer.
enum class FileReader { FirstRead, TileWorker, Minimap, Info };
// Called by each such thread as its first step, with its hold already taken and before it looks at
// its stop or opens anything: `stop` is the thread's stop value (non-zero: stopped; atomic access),
// null for a thread that has none. Null: none. Tests hold a thread there.
using FileReaderStartHook = void (*)(FileReader reader, const std::wstring& path, const int* stop);
void set_file_reader_start_hook(FileReaderStartHook hook);
void file_reader_started(FileReader reader, const std::wstring& path, const int* stop);
