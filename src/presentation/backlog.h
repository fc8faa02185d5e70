#pragma once
#include <cstddef>
#include <deque>
#include <string>

// One shown text line (names already put in; line feeds start display lines) and its voice cue.
struct BacklogEntry {
    std::string text;
    std::string voice;  // the cue name without "voice/" and ".ogg"; empty when the line had none
};

// The newest lines of the running game, oldest first.
class Backlog {
public:
    static constexpr size_t kCapacity = 60;
    // Appends at the end; beyond the capacity the oldest goes.
    void Append(std::string text, std::string voice);
    void Clear() { entries_.clear(); }
    const std::deque<BacklogEntry>& Entries() const { return entries_; }
    size_t Count() const { return entries_.size(); }

private:
    std::deque<BacklogEntry> entries_;
};

// The running game's backlog, made for each game run; null between games.
extern Backlog* TheBacklog;
