#pragma once

#include <cstdio>

// Writes a benchmark scene of about `triangles` triangles (at least 1000): a
// chequered floor, four tessellated tori and a rippled dome, a few analytic
// spheres among them (one a mirror, one glass), two lights.
void writeBenchScene(long triangles, std::FILE* out);

// Writes a forest of `trees` trees on a ground of two triangles, each a cone
// (or, with `sphereCrowns`, a sphere of the same height) on a cylinder trunk,
// in a jittered grid under a camera looking down the rows, two lights.
void writeForestScene(int trees, bool sphereCrowns, std::FILE* out);

// Writes a hall of mirrors: two facing mirror walls with a row of coloured
// balls and a glass ball between them, two lights.
void writeMirrorHall(std::FILE* out);

// Writes a height field of n × n quads (2n² triangles) under a camera looking
// down at it, two lights: field-708 is a million triangles (1,002,528).
void writeHeightField(int n, std::FILE* out);

// Writes the scene a benchmark name stands for: a number of triangles
// ("100000"), "forest-N", "spheres-N" (the forest with sphere crowns),
// "field-N" (the height field) or "mirrors". False for any other name.
bool writeNamedScene(const char* name, std::FILE* out);
