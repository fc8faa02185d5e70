/*
 * Keeps a bounded history of lines: appending a 61st entry drops the oldest.
 */
#include "presentation/backlog.h"

#include <utility>

Backlog* TheBacklog = nullptr;

void Backlog::Append(std::string text, std::string voice) {
    entries_.push_back(BacklogEntry{std::move(text), std::move(voice)});
    if (entries_.size() > kCapacity) entries_.pop_front();
}
