#pragma once
#include <string>

class Archive;

// The data packs (or folders) of the title, open while the games run.
extern Archive* SystemArchive;
extern Archive* ScriptArchive;
extern Archive* SoundArchive;

// The title's data folder: "./" or "../data/".
extern std::string BaseFolder;
