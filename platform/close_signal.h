// SIGTERM and SIGINT as a request to close, like the one a person makes with the window's close
// button: the signal handler only writes a byte to a pipe, and whoever watches the pipe's read end
// (the instance channel's thread) posts the close to the user-interface thread. A second signal
// while the program is closing ends it the usual way.
#pragma once

// Installs the handlers (once) and answers the pipe's read end, or -1 when they cannot be set up.
int KtCloseSignalFd();
// Reads away the bytes the signals wrote.
void KtDrainCloseSignals();
