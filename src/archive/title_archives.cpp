/*
 * Defines the title's shared archive pointers, null at first, and its data folder.
 */
#include "archive/title_archives.h"

Archive* SystemArchive = nullptr;
Archive* ScriptArchive = nullptr;
Archive* SoundArchive = nullptr;
std::string BaseFolder;
