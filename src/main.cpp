/*
 * Hands the arguments to the application's entry function and returns its result.
 */
#include "mainwin/app.h"

int main(int argc, char** argv) { return lunvaraMain(argc, argv); }
