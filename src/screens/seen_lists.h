#pragma once
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

// An ordered list of names, each at most once, compared without regard to ASCII case.
class NameSet {
public:
    bool Contains(const char* name) const;
    // Appends name when no entry equals it; true when it was added.
    bool Add(const char* name);
    void Clear();
    void Reserve(size_t count);
    const std::vector<std::string>& Names() const { return names_; }

private:
    std::vector<std::string> names_;
    std::unordered_set<std::string> keys_;  // the names folded to upper case: lookups stay fast in long lists
};

// The scenes seen (SFS, in upper case); kept by the running GuiScript.
using SeenSceneList = NameSet;
// The three-character bases of the GRP pictures shown.
using SeenPictureList = NameSet;

// The running game's seen pictures, made for each game run; null between games.
extern SeenPictureList* SeenPictures;
