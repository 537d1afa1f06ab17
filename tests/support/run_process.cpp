// run_process.cpp - posix_spawn with three pipes and a poll loop.
#include "run_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace crxw {
namespace {

[[noreturn]] void system_error(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        if (pipe2(fd, O_CLOEXEC) != 0) system_error("pipe");
    }
    ~Pipe() {
        for (int f : fd)
            if (f >= 0) close(f);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void close_end(int i) {
        if (fd[i] >= 0) close(fd[i]);
        fd[i] = -1;
    }
};

// Whether the pipe of the write end `fd` holds bytes not read yet (FIONREAD
// counts them for either end of a pipe); false where that cannot be told.
bool pipe_holds_data(int fd) {
    int count = 0;
    return ioctl(fd, FIONREAD, &count) == 0 && count > 0;
}

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          std::string_view input, const std::vector<size_t>& breaks) {
    // A program that exits before reading all of its input must not kill the
    // caller with SIGPIPE; the write then fails with EPIPE instead.
    static const bool ignored = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)ignored;

    Pipe in, out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    // The child gets the default action for SIGPIPE back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        errno = rc;
        system_error(("spawn " + program).c_str());
    }
    in.close_end(0);
    out.close_end(1);
    err.close_end(1);
    if (input.empty()) in.close_end(1);
    if (in.fd[1] >= 0) fcntl(in.fd[1], F_SETFL, O_NONBLOCK);

    ProcessResult result;
    size_t written = 0;
    size_t next_break = 0;  // the first of `breaks` not passed yet
    char buffer[65536];
    while (out.fd[0] >= 0 || err.fd[0] >= 0) {
        pollfd fds[3];
        nfds_t n = 0;
        int which[3];
        // At a break, the rest waits until the program has read everything
        // before it.
        while (next_break < breaks.size() && breaks[next_break] < written) ++next_break;
        const bool at_break = in.fd[1] >= 0 && next_break < breaks.size() && breaks[next_break] == written;
        const bool wait_for_reader = at_break && pipe_holds_data(in.fd[1]);
        if (at_break && !wait_for_reader) ++next_break;
        if (in.fd[1] >= 0 && !wait_for_reader) {
            fds[n] = {in.fd[1], POLLOUT, 0};
            which[n++] = 0;
        }
        if (out.fd[0] >= 0) {
            fds[n] = {out.fd[0], POLLIN, 0};
            which[n++] = 1;
        }
        if (err.fd[0] >= 0) {
            fds[n] = {err.fd[0], POLLIN, 0};
            which[n++] = 2;
        }
        // While the program reads, this loop only looks again, giving way to
        // it: its reads take microseconds, shorter than any timed wait.
        if (wait_for_reader) sched_yield();
        if (poll(fds, n, wait_for_reader ? 0 : -1) < 0) {
            if (errno == EINTR) continue;
            system_error("poll");
        }
        for (nfds_t i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            if (which[i] == 0) {
                size_t size = input.size() - written;
                if (next_break < breaks.size() && breaks[next_break] - written < size) size = breaks[next_break] - written;
                ssize_t k = write(in.fd[1], input.data() + written, size);
                if (k > 0) written += static_cast<size_t>(k);
                if ((k < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) in.close_end(1);
            } else {
                Pipe& p = which[i] == 1 ? out : err;
                ssize_t k = read(p.fd[0], buffer, sizeof buffer);
                if (k > 0) {
                    (which[i] == 1 ? result.out : result.err).append(buffer, static_cast<size_t>(k));
                } else if (k == 0 || (errno != EAGAIN && errno != EINTR)) {
                    p.close_end(0);
                }
            }
        }
    }
    in.close_end(1);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) system_error("waitpid");
    }
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace crxw
