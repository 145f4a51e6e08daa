// Direct calls of the exported lookup routines on well-formed random tables.
// Every search runs twice, from two different valid starting cells, and the
// two results must agree bit for bit; no routine may touch memory outside the
// buffers it was given.
#pragma once

#include "byte_reader.hpp"

namespace ostrel::fuzz {

// Reads one lookup operation from the input and runs it with its checks.
void run_lookup_operation(ByteReader &in);

}  // namespace ostrel::fuzz
