// A trace's bytes kept in a string, for tests that read what a trace wrote.
#pragma once

#include <cstddef>
#include <string>

#include "trace/record_writer.h"

class StringStream final : public ByteStream {
 public:
  bool write(const char* data, std::size_t size) override {
    text.append(data, size);
    return true;
  }
  std::string text;
};
