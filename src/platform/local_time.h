#pragma once

class QProcessEnvironment;

namespace vpub {

// Without TZ the C library checks /etc/localtime again at every local-time conversion (a file
// status call each time, several for each request a run handles). Naming that same file in TZ
// has it read once and keeps the time zone the system's. Call at the start of a program, before
// it starts threads; a TZ that is set already is left as it is.
void fnReadLocalTimeZoneOnce();

// Takes the TZ that fnReadLocalTimeZoneOnce set out of a child's environment: other programs
// (the office suite's own time zone code among them) see the environment the program was given.
void fnRemoveOwnTimeZone(QProcessEnvironment& environment);

}  // namespace vpub
