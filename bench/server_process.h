// The kuvo-server program started and stopped by the server's figure programs (server_load,
// server_ping), which run next to it in build/bin.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct ServerProcess {
    pid_t pid = -1;
    std::uint16_t port = 0;  // 0 when the program did not start.
};

// Starts the program on free ports with the arguments given besides, and waits for its banner.
ServerProcess StartServer(const std::string& path, const std::vector<std::string>& arguments);
void StopServer(const ServerProcess& server);
// kuvo-server next to the running program.
std::string DefaultServerPath();
// Writes an accounts file in the temporary folder naming each of names with the password's hash,
// as the server program prints it; its path, or empty when the server could not hash.
std::string WriteAccounts(const std::string& serverPath, const std::vector<std::string>& names, const std::string& password);
// The machine's load average over the last minute.
double LoadAverage();
// Raises this process's descriptor limit to the hard limit; a server started from here inherits it.
void RaiseDescriptorLimit();
