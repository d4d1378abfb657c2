/*
 * Hands the program's arguments to corvaneMain and returns its result as the exit code.
 */
#include "app/LaunchEntry.h"

int main(int argc, char** argv) { return corvane::corvaneMain(argc, argv); }
