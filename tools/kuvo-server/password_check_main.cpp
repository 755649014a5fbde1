// kuvo-password-check: checks password hashes for kuvo-server's checkers, one request at a time
// from its input to its output. It writes nothing else, and never a password.
#include "tools/kuvo-server/password_check_process.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

int main()
{
    // Its input ends when the server does; this covers a server killed mid-check.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    return CPasswordCheckProcess::Serve(STDIN_FILENO, STDOUT_FILENO);
}
