#include "platform/platform.h"

// The file on disk already is the lasting copy.
void platform_hiscore_saved() {}
