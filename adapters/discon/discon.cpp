// The exported entry point: one adapter, one controller, per loaded copy of
// the library. Nothing escapes to the host but aviFAIL and the message.
#include "discon.h"

#include <exception>
#include <string>

#include "adapter.hpp"
#include "message.hpp"
#include "swap_records.hpp"

namespace {
ostrel_discon::Adapter &the_adapter() {
  static ostrel_discon::Adapter adapter;
  return adapter;
}
}  // namespace

extern "C" OSTREL_DISCON_API void DISCON(float *avrSWAP, int *aviFAIL, const char *accINFILE, char * /*avcOUTNAME*/,
                                         char *avcMSG) {
  if (avrSWAP == nullptr || aviFAIL == nullptr) {
    return;  // nothing to read and nowhere to answer
  }
  ostrel_discon::Outcome outcome;
  try {
    outcome = the_adapter().call(avrSWAP, accINFILE);
  } catch (const std::exception &e) {
    outcome = {-1, std::string("internal error: ") + e.what()};
  } catch (...) {
    outcome = {-1, "internal error"};
  }
  *aviFAIL = outcome.fail;
  ostrel_discon::write_message(avcMSG, ostrel_discon::read_record(avrSWAP, ostrel_discon::record::MessageCapacity),
                               outcome.message);
}
