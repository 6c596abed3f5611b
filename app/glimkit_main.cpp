// glimkit: turns models into scene statements and works out cameras.
#include <cstdio>
#include <string>
#include <vector>

#include "app/image_file.h"
#include "kit/glimkit.h"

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
    return writeImageFile(run.outputFile.c_str(), run.out) ? 0 : 1;
}
