// The exported parameter record: the controller's tables, copied from the
// record every controller runs on when the library is compiled. A constant
// initialized by a constant expression: in read-only storage from load on.
#include "Ostrel.h"
#include "law/record/parameter_record.hpp"

extern "C" const Ostrel_Parameters Ostrel_ConstP = ostrel::kParameterRecord;
