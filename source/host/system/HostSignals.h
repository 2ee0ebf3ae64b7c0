// SIGTERM and SIGINT end the game whatever it is doing. The first one asks the frame loop to close the
// game the normal way: the window's message pump takes the request (hostTakeTerminationRequest) and turns
// it into a close request, as if the player closed the window. When the request is not taken within the
// grace time (the loop is stuck, say in a script that never ends), or a second signal comes, the process
// ends at once, killed by that signal.
#pragma once

// Installs the handlers of SIGTERM and SIGINT (and of SIGALRM, the grace timer).
void hostHandleTerminationSignals(int graceSeconds = 3);

// The signal whose close request is waiting (0 when none). Taking it answers the request: the grace timer
// stops, and only a second signal ends the process at once.
int hostTakeTerminationRequest();
