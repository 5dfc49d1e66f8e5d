/*
 * Hands control to folvyn::run; main returns zero after it returns.
 */
#include "lib.hpp"

int main() { folvyn::run(); }
