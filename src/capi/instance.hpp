// The opaque instance behind the C API: one ostrel::Controller and a tag that
// tells a live instance from memory that holds none.
#pragma once

#include <cstdint>

#include "ostrel/controller.hpp"
#include "ostrel/ostrel.h"

namespace ostrel {
namespace capi {

// Tags of a live instance; any other value (an ended one holds 0) is refused.
constexpr uint64_t kCreatedTag = 0x4f7374726c486561ULL;  // from ostrel_create: the library frees it
constexpr uint64_t kPlacedTag = 0x4f7374726c506c61ULL;   // from ostrel_place: the caller owns the memory

}  // namespace capi
}  // namespace ostrel

struct ostrel_instance {
  uint64_t tag;
  ostrel::Controller controller;
};

namespace ostrel {
namespace capi {

inline bool is_live(const ostrel_instance *instance) {
  return instance->tag == kCreatedTag || instance->tag == kPlacedTag;
}

// OSTREL_OK when the pointer is a live instance.
inline ostrel_status check_instance(const ostrel_instance *instance) {
  if (instance == nullptr) {
    return OSTREL_ERROR_NULL_ARGUMENT;
  }
  return is_live(instance) ? OSTREL_OK : OSTREL_ERROR_NOT_AN_INSTANCE;
}

}  // namespace capi
}  // namespace ostrel
