// placeholder until the pictures land
#include "tools/datagen/datagen.h"
bool generate_pictures(const std::string&, const std::string&) { return true; }
