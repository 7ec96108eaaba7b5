# Turns the demo site file into a C++ source with its bytes.
file(READ ${INPUT} content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
file(WRITE ${OUTPUT} "// Generated from sim/sites/demo.json; do not edit.\n#include <string>\n\nnamespace {\nconst unsigned char kBytes[] = {${bytes}};\n}\n\nstd::string demoSiteJson()\n{\n    return std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes);\n}\n")
