// FUZZ_CHECK: a promise of the code under test that a fuzz target verifies.
#pragma once

#include <cstdio>
#include <cstdlib>

// A broken promise of the code under test: report it and abort, which
// libFuzzer records as a crash with the input that caused it.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)
