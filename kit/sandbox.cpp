/*
 * Runs work in a forked child under rlimits and sends its answer back through a pipe. The parent
 * reads the pipe in a poll loop, checking the answer's size, the child's resident memory and the
 * clock, and kills the child on the first breach. It then reaps the child and turns the exit
 * status and the answer's first byte into a SandboxResult. 'y' leads a successful answer and 'm' a
 * caught bad_alloc; an end with neither counts as a crash.
 */
#include "kit/sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "util/write_all.h"

namespace {

// An address-space limit cannot be used where the sanitizers have reserved
// terabytes of shadow memory: there the parent watches the resident size
// instead (it does so everywhere, the limit only makes the end come sooner).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool addressSpaceLimited = false;
#else
// When true, RLIMIT_AS is set to the memory limit in the child as well.
constexpr bool addressSpaceLimited = true;
#endif

// How often the parent looks at the child's size and the clock.
constexpr int pollMilliseconds = 20;

// The child's answer: one status byte, then what the work returned.
constexpr char answerOk = 'y';
// Sent alone when the work throws bad_alloc, so the parent can tell exhaustion from a crash.
constexpr char answerOutOfMemory = 'm';

// The CPU limit is one second above the wall-clock limit, so the parent's deadline usually comes
// first; SIGXCPU is still reported as taking too long. _exit skips atexit handlers and stdio
// flushing in the forked copy, and a failed write exits 1.
[[noreturn]] void runChild(const std::function<std::string()>& work, const SandboxLimits& limits, int out) {
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0) dup2(quiet, STDERR_FILENO);
    const rlimit stack{limits.stackBytes, limits.stackBytes};
    setrlimit(RLIMIT_STACK, &stack);
    const rlim_t cpu = static_cast<rlim_t>(limits.seconds) + 1;
    const rlimit time{cpu, cpu};
    setrlimit(RLIMIT_CPU, &time);
    if (addressSpaceLimited) {
        const rlimit memory{limits.memoryBytes, limits.memoryBytes};
        setrlimit(RLIMIT_AS, &memory);
    }
    std::string answer;
    try {
        // Prepends the status byte to whatever the work returned.
        answer = answerOk + work();
    } catch (const std::bad_alloc&) {
        answer = std::string(1, answerOutOfMemory);
    }
    _exit(writeAll(out, answer.data(), answer.size()) ? 0 : 1);
}

// The second field of /proc/<pid>/statm is resident pages, so it is multiplied by the page size.
// The function returns 0 when the file cannot be read, which never triggers a kill.
size_t residentBytes(pid_t child) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(child));
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr) return 0;
    unsigned long long total = 0, resident = 0;
    const int read = std::fscanf(f, "%llu %llu", &total, &resident);
    std::fclose(f);
    return read == 2 ? static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// The system's description, lowercased: "Segmentation fault" becomes "segmentation fault".
std::string signalName(int number) {
    const char* description = strsignal(number);
    std::string name = description != nullptr ? description : "signal " + std::to_string(number);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

SandboxResult runSandboxed(const std::function<std::string()>& work, const SandboxLimits& limits) {
    SandboxResult result;
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) {
        result.failure = std::string("could not start the import: ") + std::strerror(errno);
        return result;
    }
    // Flushes stdio first so output still buffered is not inherited by the child.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        result.failure = std::string("could not start the import: ") + std::strerror(errno);
        close(channel[0]);
        close(channel[1]);
        return result;
    }
    if (child == 0) {
        close(channel[0]);
        // runChild never returns, so the code below runs only in the parent.
        runChild(work, limits, channel[1]);
    }
    // The parent drops its write end so that read sees end of file once the child's end closes.
    close(channel[1]);

    enum class Killed { no, memory, time, answer } killed = Killed::no;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
    std::string answer;
    bool open = true;
    while (open) {
        pollfd p{channel[0], POLLIN, 0};
        const int ready = poll(&p, 1, pollMilliseconds);
        if (ready > 0) {
            char chunk[65536];
            // A read of 0 is end of file. Any error other than EINTR also ends the loop.
            const ssize_t n = read(channel[0], chunk, sizeof chunk);
            if (n > 0) {
                answer.append(chunk, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                open = false;
            }
        }
        if (!open) break;
        // Checked in this order at least every 20 ms: answer size, then resident memory, then the
        // deadline.
        if (answer.size() > limits.answerBytes) {
            killed = Killed::answer;
        } else if (residentBytes(child) > limits.memoryBytes) {
            killed = Killed::memory;
        } else if (std::chrono::steady_clock::now() > deadline) {
            killed = Killed::time;
        }
        if (killed != Killed::no) {
            kill(child, SIGKILL);
            break;
        }
    }
    close(channel[0]);
    int status = 0;
    // Reaps the child, retrying on EINTR, so no zombie is left.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    // The parent's own kill reasons are tested first, since the status then only shows SIGKILL. >>
    // 20 gives MiB: the default 3 GiB reads as 3072.
    if (killed == Killed::answer) {
        result.failure = "answered with more than the " + std::to_string(limits.answerBytes >> 20) + " MiB expected";
    } else if (killed == Killed::memory) {
        result.failure = "ran out of memory (more than " + std::to_string(limits.memoryBytes >> 20) + " MiB)";
    } else if (killed == Killed::time || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) {
        result.failure = "took too long (more than " + std::to_string(limits.seconds) + " s)";
    } else if (WIFSIGNALED(status)) {
        result.failure = "crashed (" + signalName(WTERMSIG(status)) + ")";
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !answer.empty() && answer[0] == answerOk) {
        result.ok = true;
        result.output = answer.substr(1);
    } else if (!answer.empty() && answer[0] == answerOutOfMemory) {
        result.failure = "ran out of memory";
    } else {
        result.failure = "crashed (it ended without an answer)";
    }
    return result;
}
