// Which files the viewer's own threads hold open: the first read of a large picture and its whole
// decode, the tile readers, the minimap's picture builder, the information window's reader. The
// shell cannot move a file that is open, so a delete first asks those threads to stop and then
// waits, without blocking the window, until no hold on the file is left.
//
// A hold is taken by the thread that opens the file, before it opens it, and dropped after it has
// closed it. Windows-free; any thread.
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
