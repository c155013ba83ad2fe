// The least a PPD-driven filter must do per job: open the PPD with libcups and close it.
// The benchmark compares jobfilter's start-up cost against this.

#include <cups/ppd.h>

int main(int argc, char* argv[]) {
  ppd_file_t* ppd = argc > 1 ? ppdOpenFile(argv[1]) : nullptr;
  if (ppd == nullptr) return 1;
  ppdClose(ppd);
  return 0;
}
