// Making and ending instances: on the heap (the only allocation of the C API)
// or in memory the caller provides.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "capi/instance.hpp"
#include "capi/parameter_handle.hpp"

namespace {

// The instance copies the set: the handle may be freed while it lives.
ostrel_instance *construct(void *memory, uint64_t tag, const ostrel::ParameterSet &set) {
  ostrel_instance *instance = static_cast<ostrel_instance *>(memory);
  instance->tag = tag;
  new (&instance->controller) ostrel::Controller(set);  // every record all-zero bits
  instance->supervised = 0U;
  new (&instance->supervisor) ostrel::Supervisor(ostrel::default_supervisor_limits(set));
  return instance;
}

bool is_aligned(const void *memory) {
  return reinterpret_cast<std::uintptr_t>(memory) % alignof(ostrel_instance) == 0;
}

}  // namespace

extern "C" {

size_t ostrel_instance_size(void) { return sizeof(ostrel_instance); }

size_t ostrel_instance_align(void) { return alignof(ostrel_instance); }

ostrel_instance *ostrel_create_on(const ostrel_parameters *set) {
  static_assert(alignof(ostrel_instance) <= alignof(std::max_align_t), "malloc must align an instance");
  if (set == nullptr) {
    return nullptr;
  }
  void *memory = std::malloc(sizeof(ostrel_instance));
  return memory == nullptr ? nullptr : construct(memory, ostrel::capi::kCreatedTag, set->set);
}

ostrel_instance *ostrel_create(void) { return ostrel_create_on(ostrel_parameters_builtin()); }

ostrel_instance *ostrel_place_on(void *memory, size_t size, const ostrel_parameters *set) {
  if (memory == nullptr || set == nullptr || size < sizeof(ostrel_instance) || !is_aligned(memory)) {
    return nullptr;
  }
  return construct(memory, ostrel::capi::kPlacedTag, set->set);
}

ostrel_instance *ostrel_place(void *memory, size_t size) {
  return ostrel_place_on(memory, size, ostrel_parameters_builtin());
}

void ostrel_destroy(ostrel_instance *instance) {
  if (instance == nullptr || !ostrel::capi::is_live(instance)) {
    return;
  }
  const bool created = instance->tag == ostrel::capi::kCreatedTag;
  instance->tag = 0;  // a placed instance's memory now holds none
  instance->supervisor.~Supervisor();
  instance->controller.~Controller();
  if (created) {
    std::free(instance);
  }
}

}  // extern "C"
