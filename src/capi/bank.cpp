// Banks of the instance API: a tag and an ostrel::VectorBank at the start of
// one block of memory, the bank's arrays after them.
#include <cstdint>
#include <new>

#include "capi/parameter_handle.hpp"
#include "ostrel/bank.hpp"
#include "ostrel/ostrel.h"

struct ostrel_bank {
  uint64_t tag;
  void *allocation;  // what ostrel_bank_create allocated, the bank aligned inside it; null when placed
  ostrel::VectorBank bank;
};

namespace {

// Tags of a live bank; an ended one holds 0.
constexpr uint64_t kCreatedBankTag = 0x4f7374726c42616eULL;  // from ostrel_bank_create: the library frees it
constexpr uint64_t kPlacedBankTag = 0x4f7374726c42706cULL;   // from ostrel_bank_place: the caller's memory

constexpr size_t kAlignment = ostrel::VectorBank::kArrayAlignment;
constexpr size_t kHeaderBytes = (sizeof(ostrel_bank) + kAlignment - 1U) / kAlignment * kAlignment;
constexpr size_t kLargestCount = SIZE_MAX / 256U;  // 18 double and 6 u32 arrays, padding included, stay addressable

static_assert(alignof(ostrel_bank) <= kAlignment, "the bank's block is aligned for its header");

ostrel_status check_bank(const ostrel_bank *bank) {
  if (bank == nullptr) {
    return OSTREL_ERROR_NULL_ARGUMENT;
  }
  return (bank->tag == kCreatedBankTag || bank->tag == kPlacedBankTag) ? OSTREL_OK : OSTREL_ERROR_NOT_AN_INSTANCE;
}

ostrel_bank *place_bank(void *memory, const ostrel_parameters *set, size_t count, uint64_t tag, void *allocation) {
  unsigned char *const block = static_cast<unsigned char *>(memory);
  ostrel_bank *const b = static_cast<ostrel_bank *>(memory);
  new (&b->bank) ostrel::VectorBank(set->set, count, block + kHeaderBytes);
  b->allocation = allocation;
  b->tag = tag;
  return b;
}

}  // namespace

extern "C" {

size_t ostrel_bank_size(size_t count) {
  return count > kLargestCount ? 0U : kHeaderBytes + ostrel::VectorBank::array_bytes(count);
}

size_t ostrel_bank_align(void) { return kAlignment; }

ostrel_bank *ostrel_bank_create(const ostrel_parameters *set, size_t count) {
  const size_t size = ostrel_bank_size(count);
  if (set == nullptr || size == 0U) {
    return nullptr;
  }
  // one plain allocation, the bank at its first aligned byte
  void *const allocation = ::operator new(size + kAlignment, std::nothrow);
  if (allocation == nullptr) {
    return nullptr;
  }
  const uintptr_t at = reinterpret_cast<uintptr_t>(allocation);
  void *const memory = static_cast<unsigned char *>(allocation) + (kAlignment - at % kAlignment) % kAlignment;
  return place_bank(memory, set, count, kCreatedBankTag, allocation);
}

ostrel_bank *ostrel_bank_place(void *memory, size_t size, const ostrel_parameters *set, size_t count) {
  const size_t needed = ostrel_bank_size(count);
  if (memory == nullptr || set == nullptr || needed == 0U || size < needed ||
      reinterpret_cast<uintptr_t>(memory) % kAlignment != 0U) {
    return nullptr;
  }
  return place_bank(memory, set, count, kPlacedBankTag, nullptr);
}

void ostrel_bank_destroy(ostrel_bank *bank) {
  if (check_bank(bank) != OSTREL_OK) {
    return;
  }
  void *const allocation = bank->allocation;
  bank->tag = 0U;
  bank->bank.~VectorBank();
  ::operator delete(allocation);  // nothing for a placed bank
}

ostrel_status ostrel_bank_initialize(ostrel_bank *bank) {
  const ostrel_status status = check_bank(bank);
  if (status == OSTREL_OK) {
    bank->bank.initialize();
  }
  return status;
}

ostrel_status ostrel_bank_step(ostrel_bank *bank, const double *rotor_speed_rpm, const double *wind_speed_mps,
                               double *pitch_command_deg, double *torque_command_nm) {
  const ostrel_status status = check_bank(bank);
  if (status != OSTREL_OK) {
    return status;
  }
  if (bank->bank.size() != 0U && (rotor_speed_rpm == nullptr || wind_speed_mps == nullptr ||
                                  pitch_command_deg == nullptr || torque_command_nm == nullptr)) {
    return OSTREL_ERROR_NULL_ARGUMENT;
  }
  bank->bank.step(rotor_speed_rpm, wind_speed_mps, pitch_command_deg, torque_command_nm);
  return OSTREL_OK;
}

ostrel_status ostrel_bank_lanes(const ostrel_bank *bank, uint32_t *lanes) {
  const ostrel_status status = check_bank(bank);
  if (status != OSTREL_OK) {
    return status;
  }
  if (lanes == nullptr) {
    return OSTREL_ERROR_NULL_ARGUMENT;
  }
  *lanes = bank->bank.lanes();
  return OSTREL_OK;
}

}  // extern "C"
