#pragma once
// The programs' clock: monotonic real time, and waits that sleep in the kernel until a host
// descriptor is readable, the deadline passes or another thread wakes the machine.
namespace host {

// Puts the real clock into the machine; the time of day is read once, now.
void UseRealClock();

}  // namespace host
