/*
 * Hands out load generations from one atomic counter, shared by every thread.
 */
#include "viewer/pipeline/load_messages.h"

#include <atomic>

namespace {

std::atomic<uint32_t> g_load_generation{0};

}  // namespace

uint32_t next_load_generation() { return ++g_load_generation; }
