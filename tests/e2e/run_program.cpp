#include "run_program.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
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
    if (launch.file_size_limit >= 0) {
        // Writing past the limit then fails with EFBIG instead of killing the program.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {static_cast<rlim_t>(launch.file_size_limit),
                              static_cast<rlim_t>(launch.file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &limit);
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

void append_available(int fd, std::string& sink, bool& open) {
    char buffer[65536];
    while (open) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            sink.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0 || errno != EAGAIN) {
            open = false;
        }
        return;
    }
}

// Feeds the input and collects both outputs until the child has ended or the time is up. The
// end of the child, not of its pipes, ends the run: under Wine, the wineserver may hold a copy of
// a finished program's pipes for minutes.
bool pump(const Launch& launch, pid_t child, int in, int out, int err, Outcome& outcome) {
    const int child_fd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(launch.timeout_seconds);
    for (int fd : {in, out, err}) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    size_t fed = 0;
    bool in_open = true, out_open = true, err_open = true, ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        pollfd fds[4] = {{in_open ? in : -1, POLLOUT, 0},
                         {out_open ? out : -1, POLLIN, 0},
                         {err_open ? err : -1, POLLIN, 0},
                         {child_fd, POLLIN, 0}};
        poll(fds, 4, 100);
        if (in_open && fds[0].revents != 0) {
            const ssize_t n = write(in, launch.input.data() + fed, launch.input.size() - fed);
            fed += n > 0 ? static_cast<size_t>(n) : 0;
            in_open = (n >= 0 || errno == EAGAIN) && fed < launch.input.size();
        }
        if (!in_open && in >= 0) {
            close(in);  // the end of input
            in = -1;
        }
        append_available(out, outcome.out, out_open);
        append_available(err, outcome.err, err_open);
        ended = fds[3].revents != 0 || (!out_open && !err_open);
    }
    // Whatever the child wrote before it ended is in the pipes now.
    append_available(out, outcome.out, out_open);
    append_available(err, outcome.err, err_open);
    for (int fd : {in, out, err, child_fd}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    return ended;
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
    const bool finished = pump(launch, child, in[1], out[0], err[0], outcome);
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

pid_t start_program(const Launch& launch, const std::string& output_file, int input) {
    const int in = input >= 0 ? input : open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t child = fork();
    if (child == 0) {
        exec_child(launch, in, out, out);
    }
    close(in);
    close(out);
    return child;
}
