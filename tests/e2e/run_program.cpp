#include "run_program.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

[[noreturn]] void exec_child(const Launch& launch, int in, int out, int err) {
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (!launch.working_folder.empty() && chdir(launch.working_folder.c_str()) != 0) {
        _exit(126);
    }
    if (launch.as_nobody && getuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) {
        _exit(126);
    }
    for (const std::string& entry : launch.env) {
        putenv(const_cast<char*>(entry.c_str()));
    }
    std::vector<char*> argv;
    for (const std::string& arg : launch.argv) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

void make_pipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
}

// Feeds the input and drains both outputs until the child closes them or the time is up.
bool pump(const Launch& launch, int in, int out, int err, Outcome& outcome) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(launch.timeout_seconds);
    size_t fed = 0;
    if (launch.input.empty()) {
        close(in);
        in = -1;
    }
    while (out >= 0 || err >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd fds[3] = {{in, POLLOUT, 0}, {out, POLLIN, 0}, {err, POLLIN, 0}};
        if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        if (in >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t n = write(in, launch.input.data() + fed, launch.input.size() - fed);
            fed += n > 0 ? static_cast<size_t>(n) : 0;
            if (n < 0 || fed == launch.input.size()) {
                close(in);
                in = -1;
            }
        }
        int* streams[2] = {&out, &err};
        std::string* sinks[2] = {&outcome.out, &outcome.err};
        for (int i = 0; i < 2; ++i) {
            if (*streams[i] >= 0 && (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                char buffer[65536];
                const ssize_t n = read(*streams[i], buffer, sizeof buffer);
                if (n > 0) {
                    sinks[i]->append(buffer, static_cast<size_t>(n));
                } else {
                    close(*streams[i]);
                    *streams[i] = -1;
                }
            }
        }
    }
    const bool finished = out < 0 && err < 0;
    for (int fd : {in, out, err}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    return finished;
}

}  // namespace

Outcome run_program(const Launch& launch) {
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    make_pipe(in);
    make_pipe(out);
    make_pipe(err);
    const pid_t child = fork();
    if (child == 0) {
        exec_child(launch, in[0], out[1], err[1]);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    Outcome outcome;
    const bool finished = pump(launch, in[1], out[0], err[0], outcome);
    if (!finished) {
        kill(child, SIGKILL);
        outcome.err += "\n[the program did not finish in time and was killed]";
    }
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    outcome.status =
        WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return outcome;
}
