// The list of exit steps. Each change that the run makes to the terminal or the
// file system (raw mode and the page, standard error, the scratch files, the
// loaded player) adds the step that undoes it, at the moment it is made; every
// way out runs the list backwards, so that each way out undoes exactly what was
// done, in the reverse order.
//
// A step has an orderly undo, for the ways out that may still draw and free
// (the X hotkey, the end of the main menu, Ctrl-C, the keyboard's hang-up, a
// caller's limits, a fatal error), and may have a signal-safe undo, for the
// termination handler: async-signal-safe calls only. The steps live in a fixed
// array, so that the handler reads them without a lock or an allocation.
#pragma once

#include <csignal>
#include <functional>
#include <string_view>

// Which way out is taken: a fatal error says its message after the list has
// run and writes no banner; a caller's limit opens the banner with its note.
struct TWayOut {
  bool fatal = false;
  std::string_view note;  // why a caller's visit ended; empty: no such line
};

using OrderlyUndo = std::function<void(const TWayOut& way)>;
using SignalSafeUndo = void (*)();

// Adds a step; either undo may be empty. At most kMaxExitSteps steps.
constexpr int kMaxExitSteps = 16;
void AddExitStep(OrderlyUndo orderly, SignalSafeUndo signal_safe = nullptr);

// Runs the orderly undos backwards, each at most once (a step whose orderly
// undo is empty runs its signal-safe one). A step is struck off only after it
// has run, so a signal in the middle of one still finds it.
void RunExitSteps(const TWayOut& way);
// Runs the signal-safe undos of the steps not yet struck off, backwards. For
// the termination handler.
void RunSignalSafeExitSteps();

// Set once an orderly way out has begun: a termination signal after that writes
// no second banner.
bool OrderlyExitBegun();
void BeginOrderlyExit();
