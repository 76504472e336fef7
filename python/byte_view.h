// Read access to any bytes-like Python object without copying it.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <span>

#include "qmx/platform/stream.h"

namespace qmx::python {

namespace py = pybind11;

// Holds a contiguous buffer of `object` (bytes, bytearray, memoryview,
// array.array, a NumPy array, mmap, ...) for as long as it lives. Raises
// TypeError for objects without the buffer protocol and BufferError for
// non-contiguous ones.
class ByteView {
 public:
  explicit ByteView(py::handle object) {
    if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
  }
  ~ByteView() { PyBuffer_Release(&view_); }
  ByteView(const ByteView&) = delete;
  ByteView& operator=(const ByteView&) = delete;

  std::span<const std::uint8_t> Bytes() const {
    return {static_cast<const std::uint8_t*>(view_.buf), static_cast<std::size_t>(view_.len)};
  }
  // Work on buffers of this size and more runs without the interpreter
  // lock, so that other Python threads go on meanwhile.
  bool Large() const { return view_.len >= (1 << 16); }

 private:
  Py_buffer view_{};
};

// A read-only byte stream over a span (no copy), for the library's stream
// functions.
class SpanStream : public TStream {
 public:
  explicit SpanStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::int64_t position_ = 0;
};

}  // namespace qmx::python
