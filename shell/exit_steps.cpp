// The exit steps in a fixed array. The termination handler reads only the
// count and the signal-safe pointers, which are complete before the count
// grows: these are globals because a signal handler must reach them.
#include "shell/exit_steps.h"

#include <atomic>
#include <utility>

namespace {

struct TExitStep {
  OrderlyUndo orderly;
  SignalSafeUndo signal_safe = nullptr;
};

TExitStep g_steps[kMaxExitSteps];
volatile sig_atomic_t g_step_count = 0;
volatile sig_atomic_t g_orderly_exit = 0;

}  // namespace

void AddExitStep(OrderlyUndo orderly, SignalSafeUndo signal_safe) {
  const int slot = g_step_count;
  if (slot >= kMaxExitSteps) return;
  g_steps[slot].orderly = std::move(orderly);
  g_steps[slot].signal_safe = signal_safe;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_step_count = slot + 1;
}

void RunExitSteps(const TWayOut& way) {
  while (g_step_count > 0) {
    TExitStep& step = g_steps[g_step_count - 1];
    if (step.orderly)
      step.orderly(way);
    else if (step.signal_safe)
      step.signal_safe();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_step_count = g_step_count - 1;
    step = TExitStep{};
  }
}

void RunSignalSafeExitSteps() {
  for (int i = g_step_count - 1; i >= 0; --i) {
    if (g_steps[i].signal_safe) g_steps[i].signal_safe();
  }
  g_step_count = 0;
}

bool OrderlyExitBegun() { return g_orderly_exit != 0; }
void BeginOrderlyExit() { g_orderly_exit = 1; }
