// Door and telnet mode: the magazine run for a caller of a bulletin board. The
// board hands over a drop file (--door) or the connection itself (--telnet);
// the magazine then talks over the given descriptors, speaks telnet on a
// socket, keeps the caller's time and idle limits, plays no music unless the
// sysop asks for it, saves nothing, keeps its scratch files in a private
// folder, and greets the caller by their handle.
#pragma once

#include <string>

#include "shell/command_line.h"

struct DoorSession {
  bool active = false;     // a caller's run (door or telnet)
  bool telnet = false;     // telnet is spoken on the connection
  bool negotiate = false;  // this end starts the telnet negotiation (--telnet)
  int input_fd = 0;
  int output_fd = 1;
  std::string handle;        // the caller's handle; empty when nobody is named
  double time_seconds = -1;  // the visit's length; -1 for no limit
  double idle_seconds = -1;  // the longest pause without a key; -1 for none
  bool ascii = false;        // the drop file says the caller has no ANSI graphics
  int node = 0;
};

// Idle limit when --idle is not given, and visit length of --telnet without --time.
constexpr double kDefaultIdleMinutes = 10;
constexpr double kDefaultTelnetMinutes = 60;

// Works out the session from the command line and the drop file. False with
// `error` set to the whole message ("vesk: door32.sys: the file is empty"); the
// terminal has not been touched then.
bool PrepareDoorSession(const CommandLine& options, DoorSession& session, std::string& error);

struct TSession;

// Once the devices exist: the telnet link on the connection, the negotiation and
// the settings of a caller's run in `run` (saving off, the name for the exit
// banner).
void StartDoorSession(const DoorSession& session, TSession& run);
// The time and idle limits, from now on, kept in `run`; after every other wait
// hook is set.
void StartCallerClock(const DoorSession& session, TSession& run);

// Writes the greeting for the caller on the screen now shown, in cells that
// hold no art (the lowest free run of blanks); nothing when there is no room.
void GreetCaller(const DoorSession& session);
