/*
 * Hands the arguments and standard streams to RunCli and returns its result as the exit code.
 */
#include "Cli.h"

#include <iostream>

int main(int argc, char** argv) {
    return postrix::RunCli(argc, argv, std::cout, std::cerr);
}
