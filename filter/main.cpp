#include "QXUAfilterPSA.h"

#include <cstdlib>

int main(int argc, char* argv[]) { return runJobFilter(argc, argv, std::getenv("PPD")); }
