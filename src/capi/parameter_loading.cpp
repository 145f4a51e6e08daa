// Parameter sets through the C API: the host-side reader of
// src/parameters behind three C functions. The reader may allocate and so
// may throw; nothing of that crosses into the caller, who gets NULL and a
// message instead.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "capi/parameter_handle.hpp"
#include "ostrel/ostrel.h"
#include "ostrel/parameter_file.hpp"

namespace {

// The message cut to the buffer at a character boundary, always terminated.
void put_message(const std::string &message, char *error, size_t error_size) {
  if (error == nullptr || error_size == 0) {
    return;
  }
  size_t length = message.size() < error_size - 1 ? message.size() : error_size - 1;
  while (length > 0 && length < message.size() && (static_cast<unsigned char>(message[length]) & 0xC0U) == 0x80U) {
    --length;
  }
  std::memcpy(error, message.data(), length);
  error[length] = '\0';
}

template <typename Read>
ostrel_parameters *load(Read read, char *error, size_t error_size) {
  try {
    std::unique_ptr<ostrel_parameters> handle(new ostrel_parameters());
    std::string message;
    if (!read(handle->set, message)) {
      put_message(message, error, error_size);
      return nullptr;
    }
    put_message("", error, error_size);
    return handle.release();
  } catch (const std::bad_alloc &) {
    put_message("out of memory while reading a parameter set", error, error_size);
  } catch (...) {
    put_message("unexpected failure while reading a parameter set", error, error_size);
  }
  return nullptr;
}

}  // namespace

extern "C" {

ostrel_parameters *ostrel_parameters_read(const char *path, char *error, size_t error_size) {
  if (path == nullptr) {
    put_message("path: NULL instead of a file name", error, error_size);
    return nullptr;
  }
  return load([path](ostrel::ParameterSet &set,
                     std::string &message) { return ostrel::read_parameter_set(path, set, message); },
              error, error_size);
}

ostrel_parameters *ostrel_parameters_parse(const char *text, size_t length, char *error, size_t error_size) {
  if (text == nullptr && length != 0) {
    put_message("text: NULL with a length other than 0", error, error_size);
    return nullptr;
  }
  return load(
      [text, length](ostrel::ParameterSet &set, std::string &message) {
        return ostrel::parse_parameter_set(std::string_view(text == nullptr ? "" : text, length), "<memory>", set,
                                           message);
      },
      error, error_size);
}

void ostrel_parameters_free(ostrel_parameters *set) {
  if (set != ostrel_parameters_builtin()) {  // the built-in set is the library's own
    delete set;
  }
}

}  // extern "C"
