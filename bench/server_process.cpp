/*
 * Runs the server as a child process and prepares its input. StartServer reads the port from the
 * first line the child prints and returns it with the process id, which StopServer needs later.
 * WriteAccounts runs the same program beforehand to hash a password. RaiseDescriptorLimit has to
 * come before StartServer, as a child takes over the limits in force when it starts.
 */
#include "bench/server_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

extern char** environ;

ServerProcess StartServer(const std::string& path, const std::vector<std::string>& arguments)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> all = {path, "--port", "0", "--tunnel-port", "0"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of all, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ServerProcess server;
    if (posix_spawn(&server.pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) server.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this end open, a child that exits without a banner would leave the
    // read below waiting forever.
    close(pipeFds[1]);
    // "kuvo-server: frames and POST on 127.0.0.1:PORT, tunnel on ..."
    std::string banner;
    char c = 0;
    while (server.pid > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n')
        banner += c;
    close(pipeFds[0]);
    const std::size_t colon = banner.find("127.0.0.1:");
    if (colon != std::string::npos) server.port = static_cast<std::uint16_t>(std::atoi(banner.c_str() + colon + 10));
    return server;
}

void StopServer(const ServerProcess& server)
{
    if (server.pid <= 0) return;
    kill(server.pid, SIGTERM);
    int status = 0;
    // Waits until the child has ended and collects it, so that no zombie remains.
    waitpid(server.pid, &status, 0);
}

std::string DefaultServerPath()
{
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string();
    // Without a slash rfind gives npos, and adding 1 wraps to 0: the result is then plain
    // "kuvo-server".
    return path.substr(0, path.rfind('/') + 1) + "kuvo-server";
}

std::string WriteAccounts(const std::string& serverPath, const std::vector<std::string>& names, const std::string& password)
{
    const std::string path = (std::filesystem::temp_directory_path() / ("kuvo_bench_accounts." + std::to_string(getpid()))).string();
    FILE* hasher = popen(("printf '%s' '" + password + "' | '" + serverPath + "' --hash-password").c_str(), "r");
    char hash[512] = {};
    const bool hashed = hasher != nullptr && std::fgets(hash, sizeof hash, hasher) != nullptr;
    if (hasher != nullptr) pclose(hasher);
    if (!hashed) return {};
    std::ofstream file(path);
    // fgets kept the newline after the hash, which ends each entry's line.
    for (const std::string& name : names)
        file << name << ' ' << hash;
    return path;
}

void RaiseDescriptorLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

double LoadAverage()
{
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}
