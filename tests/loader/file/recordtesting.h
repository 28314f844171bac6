// Helpers for the record tests: a reader over written bytes, failure texts.
#pragma once

#include "core/exceptions.h"
#include "loader/file/io/sdlreader.h"
#include "support/levelfile/writer.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace loader::file::testing
{
inline io::SDLReader readerOf(testsupport::levelfile::Writer& w)
{
  return io::SDLReader{w.take()};
}

// Reads one record from the bytes and checks that exactly all were used.
template <typename F> auto readWhole(testsupport::levelfile::Writer& w, F&& read)
{
  const auto size = w.size();
  auto reader = readerOf(w);
  auto record = read(reader);
  EXPECT_EQ(reader.tell(), size) << "the record form's size";
  return record;
}

// What a failing call throws: the message, or the exception's type name for
// errors without a useful message.
inline std::string failureOf(const std::function<void()>& call)
{
  try
  {
    call();
  }
  catch(const gsl_lite::narrowing_error&)
  {
    return "narrowing_error";
  }
  catch(const std::exception& e)
  {
    return e.what();
  }
  return "<no error>";
}
} // namespace loader::file::testing
