#include "trace/prepare.h"

void prepareScene() {}
