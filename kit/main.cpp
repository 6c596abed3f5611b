// glimkit: turns models into scene statements and works out cameras.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kit/glimkit.h"
#include "util/write_all.h"

namespace {

// Standard output, written as it is made.
class StandardOutput : public ByteSink {
public:
    bool write(const void* data, size_t size) override { return writeAll(STDOUT_FILENO, data, size); }
};

}  // namespace

int main(int argc, char** argv) {
    StandardOutput out;
    const KitRun run = runKit(std::vector<std::string>(argv + 1, argv + argc), out);
    std::fputs(run.errors.c_str(), stderr);
    return run.status;
}
