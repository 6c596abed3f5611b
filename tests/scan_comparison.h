#pragma once

#include <string>

// The scanner against the C library's fscanf on the same text: what each
// converted and where each stopped. Shared by the scanner's tests and the
// reader's fuzz target.

// Every pattern the scene format's statements use.
extern const char* const statementPatterns[];
extern const int statementPatternCount;

// "" when the scanner converts and stops on `text` exactly as fscanf does
// with `pattern` (of at most four conversions), else what differs.
std::string scanDifference(const char* pattern, const std::string& text);
