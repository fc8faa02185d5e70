#pragma once
// The title screen with its six buttons, and the settings and extra menus drawn over its picture.

class SpriteNode;
class Surface;

// Answers 0 to end the program, 1 for a new game (SkipPrologue set as the player chose), a slot index
// + 2 to load that slot, or -1 to show the title again (a request from the menu bar came).
int RunTitleMenu();

// The sub-menus run until back; a ScriptException passes on after their buttons are gone.
void RunSettingsMenu(Surface* title);
void RunExtraMenu(Surface* title, SpriteNode* background);
