// The client's trace: every event formats a line for it. It writes nothing unless the environment
// variable KUVO_NET_TRACE names a file, to which lines are appended. Credentials and login frames
// are never passed to it.
#pragma once

void NetClientTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
