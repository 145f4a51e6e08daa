// What the library is: its version, the API version it was built with, and
// the words for its status codes.
#include "ostrel/ostrel.h"

#ifndef OSTREL_VERSION_TEXT
#error "OSTREL_VERSION_TEXT must hold the project's version"
#endif

extern "C" {

const char *ostrel_version(void) { return OSTREL_VERSION_TEXT; }

// The value is compiled into the library, so a caller can compare it with the OSTREL_API_VERSION
// of its own header to detect a mismatched binary.
uint32_t ostrel_api_version(void) { return OSTREL_API_VERSION; }

// Every branch returns a string literal, so the result is never null and must not be freed or
// modified.
const char *ostrel_status_text(ostrel_status status) {
  switch (status) {
    case OSTREL_OK:
      return "success";
    case OSTREL_ERROR_NULL_ARGUMENT:
      return "a required pointer is NULL";
    // Banks share this status: check_bank returns it when the tag is neither live value, such as
    // the 0 left in a destroyed placed bank.
    case OSTREL_ERROR_NOT_AN_INSTANCE:
      return "the pointer is no live instance";
    case OSTREL_ERROR_BUFFER_TOO_SMALL:
      return "the buffer is smaller than a snapshot";
    case OSTREL_ERROR_NOT_A_SNAPSHOT:
      return "the buffer holds no snapshot";
    case OSTREL_ERROR_SNAPSHOT_VERSION:
      return "the snapshot has another format version";
    case OSTREL_ERROR_SNAPSHOT_DAMAGED:
      return "the snapshot's contents were changed";
    case OSTREL_ERROR_SNAPSHOT_OTHER_SET:
      return "the snapshot was taken from an instance on another parameter set (another fingerprint)";
    case OSTREL_ERROR_NOT_SUPERVISED:
      return "the instance is not supervised";
    // Catches any integer a C caller passes, and any status added without a case here.
    default:
      return "unknown status";
  }
}

}  // extern "C"
