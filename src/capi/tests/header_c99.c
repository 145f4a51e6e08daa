/* The instance header compiles as strict C99; its records have the sizes a
 * Fortran or ctypes mapping of their fixed-width fields gives. */
#include "ostrel/ostrel.h"

typedef char inputs_are_two_reals[sizeof(ostrel_inputs) == 2 * 8 ? 1 : -1];
typedef char outputs_are_eleven_reals_and_four_int32[sizeof(ostrel_outputs) == 11 * 8 + 4 * 4 ? 1 : -1];
typedef char status_is_int32[sizeof(ostrel_status) == 4 ? 1 : -1];
