#pragma once

// Every signal whose default action ends the process (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, ...) removes the temporary image file
// of a write under way, clears the progress line and ends the process with
// status 128 + the signal's number (130 for SIGINT); during an in-place
// write it waits for the write to end. Faults and aborts remove the
// temporary file and then take their default course. SIGPIPE and SIGXFSZ
// are ignored: a closed standard output never stops the work, and a
// file-size limit fails the write with a message.
void installInterruptHandlers();
