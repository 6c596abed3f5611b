// glimkit: turns models into scene statements and works out cameras.
#include <cstdio>
#include <string>
#include <vector>

#include "kit/glimkit.h"
#include "util/printable.h"
#include "util/safe_file.h"

int main(int argc, char** argv) {
    const KitRun run = runKit(std::vector<std::string>(argv + 1, argv + argc));
    std::fputs(run.errors.c_str(), stderr);
    if (run.status != 0 || run.outputFile.empty()) {
        std::fputs(run.out.c_str(), stdout);
        return run.status;
    }
    // The file may have appeared while the model was converted.
    if (const std::string why = outputRefusal(run.outputFile); !why.empty()) {
        std::fprintf(stderr, "glimkit: %s\n", why.c_str());
        return 2;
    }
    const FileWriteResult written = writeFileSafely(run.outputFile.c_str(), run.out);
    if (!written.written) {
        std::fprintf(stderr, "glimkit: %s: %s\n", printable(run.outputFile).c_str(), written.why.c_str());
        return 1;
    }
    return 0;
}
