#pragma once
// The scene of a running game: built by GuiScript::Run, taken down when it returns; null otherwise.

class Layer;
class LayerNode;
class MessagePanel;
class SpriteNode;
class Surface;
class GuiScript;

inline constexpr int kLayerGroupCount = 24;
inline constexpr int kPictureGroupIndex = 0;
inline constexpr int kMessageGroupIndex = 23;

extern Layer* RootLayer;                     // child of the MainScreen
extern Layer* LayerGroup[kLayerGroupCount];  // children of the RootLayer; a higher index draws above
extern Layer* TopGroup;                      // child of the MainScreen after the RootLayer
extern SpriteNode* PictureSprite;            // in LayerGroup[kPictureGroupIndex], shows the PictureSurface
extern Surface* PictureSurface;              // 800 x 600, 32-bit: the picture on screen
extern Surface* CompositionSurface;          // 800 x 600, 32-bit: the next picture is composed here
extern LayerNode* BlackPlane;                // hidden, in the TopGroup
extern LayerNode* WhitePlane;                // hidden, in the TopGroup
extern MessagePanel* TheMessagePanel;        // the message window, in LayerGroup[kMessageGroupIndex]

// The "SYSTEM" picture of the system pack (buttons, cursors, window art), loaded at start-up.
extern Surface* SystemPicture;

// The running game's script object, null between games.
extern GuiScript* RunningScript;
