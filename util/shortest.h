#pragma once

#include <string>

// The shortest decimal that reads back to exactly this value ("0.1", "1e-07",
// "3"): a float's when the value came as a float, else a double's.
std::string shortestDecimal(float value);
std::string shortestDecimal(double value);
