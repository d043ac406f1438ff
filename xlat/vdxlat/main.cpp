// VDXLAT, the bank and sequence file converter.
#include "platform/host/real_clock.h"
#include "xlat/converter.h"

int main(int argc, char** argv) {
  host::UseRealClock();
  return VdxlatMain(argc - 1, argv + 1);
}
