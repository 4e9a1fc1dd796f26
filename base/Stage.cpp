/*
 * Defines the shared stage number, 0 until some code assigns it.
 */
#include "base/Stage.h"

std::int32_t stage = 0;
