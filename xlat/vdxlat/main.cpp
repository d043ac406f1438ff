// VDXLAT, the bank and sequence file converter.
#include "xlat/converter.h"

int main(int argc, char** argv) { return VdxlatMain(argc - 1, argv + 1); }
