/*
 * Keeps the latest decode failure for each thread until it is taken, which clears it.
 */
#include <string>
#include <utility>

#include "dxdraw/picture_decoders.h"

namespace {
thread_local std::string g_failure;
}  // namespace

std::string TakeDecodeFailure() { return std::exchange(g_failure, std::string()); }

void NoteDecodeFailure(std::string reason) { g_failure = std::move(reason); }
