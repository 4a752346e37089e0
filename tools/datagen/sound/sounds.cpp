// placeholder until the sounds land
#include "tools/datagen/datagen.h"
bool generate_sounds(const std::string&) { return true; }
