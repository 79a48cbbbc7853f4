/*
 * Implements a reference-counted, read-only COM IStream over a byte buffer, plus helpers to
 * allocate the buffer and build the stream. CreateMemoryStream turns the owning unique_ptr into a
 * shared_ptr and gives it to a MemoryStream, whose ByteCursor does the reading and seeking. Clone
 * makes another stream over the same shared bytes, starting at the same position. Write, SetSize
 * and the region locks all fail, so the bytes never change after creation.
 */
#include "toolkit/render/memory_stream.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "toolkit/render/byte_cursor.h"

namespace ui {

using Microsoft::WRL::ComPtr;

namespace {

// CopyTo hands the target at most this much per Write.
constexpr uint64_t kCopyChunk = uint64_t(1) << 30;

// The destructor is private, so a stream ends only through Release.
class MemoryStream final : public IStream {
 public:
  MemoryStream(std::shared_ptr<const uint8_t[]> bytes, uint64_t size, uint64_t position)
      : bytes_(std::move(bytes)), cursor_(bytes_.get(), size, position) {}
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(ISequentialStream) || riid == __uuidof(IStream)) {
      *out = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The count is atomic so AddRef and Release may come from different threads; it starts at 1 for
  // the creator.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    // The shared bytes are freed only when the last stream holding them is deleted.
    if (left == 0) delete this;
    return left;
  }

  // ISequentialStream
  HRESULT STDMETHODCALLTYPE Read(void* out, ULONG want, ULONG* got) override {
    if (got) *got = 0;
    if (!out) return STG_E_INVALIDPOINTER;
    const ULONG n = cursor_.Read(out, want);
    if (got) *got = n;
    // A read that gets fewer bytes than asked still reports how many it got, and returns S_FALSE.
    return n == want ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
    if (written) *written = 0;
    return STG_E_ACCESSDENIED;
  }

  // IStream
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    SeekOrigin from;
    // The COM origin is mapped to the cursor's own, and an unknown origin is rejected before
    // anything moves.
    switch (origin) {
      case STREAM_SEEK_SET: from = SeekOrigin::Begin; break;
      case STREAM_SEEK_CUR: from = SeekOrigin::Current; break;
      case STREAM_SEEK_END: from = SeekOrigin::End; break;
      default: return STG_E_INVALIDFUNCTION;
    }
    if (!cursor_.Seek(from, move.QuadPart)) return STG_E_INVALIDFUNCTION;
    if (position) position->QuadPart = cursor_.Position();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER want, ULARGE_INTEGER* read,
                                   ULARGE_INTEGER* written) override {
    if (read) read->QuadPart = 0;
    if (written) written->QuadPart = 0;
    if (!target) return STG_E_INVALIDPOINTER;
    // Data is copied in chunks of at most kCopyChunk, so each count fits the ULONG that Write
    // takes; copying 3 GiB makes three Writes of 1 GiB.
    uint64_t left = want.QuadPart, done = 0;
    HRESULT hr = S_OK;
    while (left > 0) {
      uint64_t n = 0;
      const uint8_t* chunk = cursor_.Take(std::min(left, kCopyChunk), &n);
      if (!chunk) break;
      ULONG took = 0;
      hr = target->Write(chunk, ULONG(n), &took);
      // A target reporting more than it was given is held to n, so done never counts bytes that
      // were not sent.
      took = ULONG(std::min<uint64_t>(took, n));
      done += took;
      if (FAILED(hr) || took < n) {
        // After a failed or partial Write, the cursor steps back by the bytes not taken, so the
        // position ends just past what the target accepted. A partial Write that reported success
        // becomes STG_E_MEDIUMFULL.
        cursor_.Seek(SeekOrigin::Current, -int64_t(n - took));  // the source moves past what the target took
        if (SUCCEEDED(hr)) hr = STG_E_MEDIUMFULL;
        break;
      }
      left -= n;
    }
    if (read) read->QuadPart = done;
    if (written) written->QuadPart = done;
    return hr;
  }
  // Nothing is ever written, so there is nothing to commit or to revert.
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    // Only the two standard flags are accepted, and either way no name is returned.
    if (flags != STATFLAG_DEFAULT && flags != STATFLAG_NONAME) return STG_E_INVALIDFLAG;
    *stat = STATSTG{};
    stat->pwcsName = nullptr;  // a stream in memory has no name
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = cursor_.Size();
    stat->grfMode = STGM_READ;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = new (std::nothrow) MemoryStream(bytes_, cursor_.Size(), cursor_.Position());
    return *out ? S_OK : E_OUTOFMEMORY;
  }

 private:
  ~MemoryStream() = default;

  std::atomic<ULONG> refs_{1};
  const std::shared_ptr<const uint8_t[]> bytes_;  // shared with the clones
  ByteCursor cursor_;                             // over bytes_
};

}  // namespace

std::unique_ptr<uint8_t[]> AllocateStreamBytes(uint64_t size) {
  // A size beyond size_t is rejected before narrowing, so it cannot wrap into a smaller
  // allocation.
  if (size > SIZE_MAX) return nullptr;
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(size)]);
}

ComPtr<IStream> CreateMemoryStream(std::unique_ptr<uint8_t[]> bytes, uint64_t size) {
  // Null bytes are accepted only with size 0, which gives an empty stream.
  if (!bytes && size > 0) return nullptr;
  std::shared_ptr<const uint8_t[]> shared;
  try {
    shared = std::move(bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;  // `bytes` kept them and frees them
  }
  // Takes the new stream's one reference: mingw-w64's ComPtr::Attach adds another.
  ComPtr<IStream> stream;
  *stream.GetAddressOf() = new (std::nothrow) MemoryStream(std::move(shared), size, 0);
  // If the nothrow new failed, this returns null, and the bytes are freed when shared goes out of
  // scope.
  return stream;
}

}  // namespace ui
