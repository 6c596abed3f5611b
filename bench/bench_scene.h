#pragma once

#include <cstdio>

// Writes a benchmark scene of about `triangles` triangles (at least 1000): a
// chequered floor, four tessellated tori and a rippled dome, a few analytic
// spheres among them (one a mirror, one glass), two lights.
void writeBenchScene(long triangles, std::FILE* out);
