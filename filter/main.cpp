#include "QXUAfilterPSA.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char* argv[]) { return runJobFilter(argc, argv, std::getenv("PPD"), std::cerr); }
