// glimkit: turns models into scene statements and works out cameras.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/glimkit.h"
#include "util/write_all.h"

namespace {

// Standard output, written as it is made. Once a write fails (a full disk,
// /dev/full, a pipe whose reader has gone), the rest is dropped and the
// failure remembered.
class StandardOutput : public ByteSink {
public:
    bool write(const void* data, size_t size) override {
        if (lostErrno_ != 0) return false;
        if (writeAll(STDOUT_FILENO, data, size)) return true;
        lostErrno_ = errno != 0 ? errno : EIO;
        return false;
    }
    int lostErrno() const { return lostErrno_; }

private:
    int lostErrno_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe is a failed write, said and counted, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    StandardOutput out;
    KitRun run = runKit(std::vector<std::string>(argv + 1, argv + argc), out);
    if (out.lostErrno() != 0) {
        run.errors += std::string("glimkit: standard output: ") + std::strerror(out.lostErrno()) + "\n";
        if (run.status == 0) run.status = 1;
    }
    std::fputs(run.errors.c_str(), stderr);
    return run.status;
}
