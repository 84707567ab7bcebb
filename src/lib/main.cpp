/*
 * Program entry: hands all control to run, which never returns.
 */
#include "lib/run.h"

int main() { vantrel::run(); }
